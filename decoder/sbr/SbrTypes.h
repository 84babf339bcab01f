#pragma once
#include <cstdint>

namespace sbr {

constexpr int kTimeSlots = 16;        // SBR time slots of a 1024-sample frame
constexpr int kRate = 2;              // QMF slots per SBR time slot
constexpr int kQmfSlots = kTimeSlots * kRate;
constexpr int kHfGen = 8;             // look-back slots of the HF generator
constexpr int kHfAdj = 2;             // offset of the HF adjuster
constexpr int kMaxEnvelopes = 5;
constexpr int kMaxNoiseFloors = 2;
constexpr int kMaxNoiseBands = 5;
constexpr int kMaxPatches = 5;
constexpr int kMaxBands = 64;
constexpr int kLowSlots = kQmfSlots + kHfGen;  // 40 analysis slots with look-back
constexpr int kHighSlots = kLowSlots + 8;      // room for envelopes reaching into the next frame

enum FrameClass { FIXFIX = 0, FIXVAR = 1, VARFIX = 2, VARVAR = 3 };

struct Header {
  int amp_res = 1;
  int start_freq = 0;
  int stop_freq = 0;
  int xover_band = 0;
  int freq_scale = 2;
  int alter_scale = 1;
  int noise_bands = 2;
  int limiter_bands = 2;
  int limiter_gains = 2;
  int interpol_freq = 1;
  int smoothing_mode = 1;

  // The fields that decide the frequency band tables.
  bool same_tables(const Header& o) const {
    return start_freq == o.start_freq && stop_freq == o.stop_freq && xover_band == o.xover_band &&
           freq_scale == o.freq_scale && alter_scale == o.alter_scale && noise_bands == o.noise_bands;
  }
};

struct FrequencyTables {
  int k0 = 0, k2 = 0, kx = 0, m = 0;
  int n_master = 0;
  int n_high = 0, n_low = 0, n_noise = 0, n_limiter = 0;
  int master[kMaxBands + 1] = {};
  int high[kMaxBands + 1] = {};
  int low[kMaxBands + 1] = {};
  int noise[kMaxNoiseBands + 1] = {};
  int limiter[kMaxBands + 1] = {};
  int num_patches = 0;
  int patch_num_subbands[kMaxPatches + 1] = {};
  int patch_start_subband[kMaxPatches + 1] = {};
};

// One channel's data of one frame as read from the stream.
struct ChannelFrame {
  int frame_class = 0;
  int num_env = 0;
  int num_noise = 0;
  int pointer = 0;
  int amp_res = 0;
  int t_env[kMaxEnvelopes + 1] = {};
  int t_noise[kMaxNoiseFloors + 1] = {};
  int freq_res[kMaxEnvelopes] = {};
  int df_env[kMaxEnvelopes] = {};
  int df_noise[kMaxNoiseFloors] = {};
  int invf_mode[kMaxNoiseBands] = {};
  int add_harmonic_flag = 0;
  int add_harmonic[kMaxBands] = {};
  // raw deltas as read; made absolute by the envelope decoder
  int env[kMaxEnvelopes][kMaxBands] = {};
  int noise[kMaxNoiseFloors][kMaxNoiseBands] = {};
  int l_a = -1;  // transient envelope
};

}  // namespace sbr
