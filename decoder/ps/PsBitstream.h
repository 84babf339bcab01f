#pragma once
#include "ps/PsTypes.h"
#include "sbrbits/SbrBitReader.h"

// Reads ps_data() of one frame; keeps what carries from frame to frame (the last header and
// the last envelope's indexes for delta coding over time).
class PsBitstream {
public:
  PsBitstream();
  // False when the data are inconsistent (an index outside its table, bad borders, overrun).
  bool read(SbrBitReader& reader, int bits_available);
  const ps::FrameParams& params() const { return params_; }
  bool header_seen() const { return header_seen_; }
  void reset();

private:
  bool read_par(SbrBitReader& r, int kind, int e, bool dt, int count, int (*cur)[ps::kMaxParBands]);
  bool read_phase(SbrBitReader& r, bool ipd, int e, bool dt, int count);
  bool read_extension(SbrBitReader& r, int bits);

  ps::FrameParams params_;
  bool header_seen_ = false;
  int prev_iid_[ps::kMaxParBands] = {};
  int prev_icc_[ps::kMaxParBands] = {};
  int prev_ipd_[ps::kMaxIpdBands] = {};
  int prev_opd_[ps::kMaxIpdBands] = {};
};
