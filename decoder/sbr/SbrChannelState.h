#pragma once
#include <complex>

#include "sbr/SbrTypes.h"

namespace sbr {

using cfloat = std::complex<float>;

// What one SBR channel carries from frame to frame.
struct ChannelState {
  // envelope and noise indexes of the last envelope / noise floor, for delta coding over time
  int prev_env[kMaxBands] = {};
  int prev_freq_res = 1;
  int prev_noise[kMaxNoiseBands] = {};
  // inverse filtering
  int prev_invf[kMaxNoiseBands] = {};
  float prev_bw[kMaxNoiseBands] = {};
  // time grid of the previous frame
  int prev_t_env_last = kTimeSlots;
  bool prev_l_a_at_end = false;  // previous transient envelope was its last
  int prev_kx = 32, prev_m = 0;
  // HF adjuster
  float g_hist[4][kMaxBands] = {};
  float q_hist[4][kMaxBands] = {};
  bool hist_valid = false;
  int noise_index = 0;
  int sine_index = 0;
  int s_index_mapped_prev[kMaxBands] = {};
  // analysis output: kLowSlots slots of which the first kHfGen are the previous frame's last
  cfloat x_low[kLowSlots][32] = {};
  // HF signal after adjustment; slots from kQmfSlots on belong to the next frame
  cfloat y[kHighSlots][kMaxBands] = {};
};

}  // namespace sbr
