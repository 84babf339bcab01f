#pragma once

namespace ps {

constexpr int kMaxEnvelopes = 5;
constexpr int kMaxParBands = 34;
constexpr int kMaxIpdBands = 17;
constexpr int kQmfSlots = 32;

// Parametric stereo parameters of one frame, as indexes, on the stream's own band grid.
struct FrameParams {
  int enable_iid = 0;
  int enable_icc = 0;
  int enable_ext = 0;
  int enable_ipdopd = 0;
  int iid_mode = 0;
  int icc_mode = 0;
  int nr_iid = 0;
  int nr_icc = 0;
  int nr_ipdopd = 0;
  bool iid_fine = false;
  bool use34 = false;  // the 34-band hybrid configuration is in use
  int num_env = 0;     // after the closing envelope has been added
  int border[kMaxEnvelopes + 1] = {};  // border[0] = -1, border[num_env] = 31
  int iid[kMaxEnvelopes][kMaxParBands] = {};
  int icc[kMaxEnvelopes][kMaxParBands] = {};
  int ipd[kMaxEnvelopes][kMaxIpdBands] = {};
  int opd[kMaxEnvelopes][kMaxIpdBands] = {};
};

}  // namespace ps
