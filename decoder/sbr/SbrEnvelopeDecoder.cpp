/*
 * Turns the delta coded envelope and noise floor indexes of one channel frame into absolute
 * indexes, then into linear energies and noise levels. DecodeDeltas has to run first, since both
 * dequantisers read c.env and c.noise as absolute indexes. It also stores the frame's last
 * envelope and noise floor in the ChannelState, which the next frame's time deltas start from. For
 * a coupled pair, the balance channel is decoded with balance set, and both frames then go to
 * DequantizeCoupled.
 */
#include "sbr/SbrEnvelopeDecoder.h"

#include <cmath>
#include <cstring>

namespace sbr {

bool DecodeDeltas(ChannelFrame& c, const FrequencyTables& t, ChannelState& s, bool balance) {
  // Balance values step by two, so a coded 3 becomes 6.
  const int step = balance ? 2 : 1;
  // 3 dB steps cover half the range of 1.5 dB steps; beyond it the energies leave the float range
  const int max_env = balance ? (c.amp_res ? 24 : 48) : (c.amp_res ? 63 : 127);
  for (int e = 0; e < c.num_env; ++e) {
    int res = c.freq_res[e];
    int bands = res ? t.n_high : t.n_low;
    if (c.df_env[e] == 0) {
      // Frequency deltas: the first value is absolute and each later one adds to its neighbour,
      // e.g. coded {10, 1, -2} gives {10, 11, 9}.
      c.env[e][0] *= step;
      for (int k = 1; k < bands; ++k) c.env[e][k] = c.env[e][k - 1] + step * c.env[e][k];
    } else {
      // The first envelope's time deltas refer to the previous frame's last envelope, which is
      // kept in the state.
      const int* prev = e > 0 ? c.env[e - 1] : s.prev_env;
      int prev_res = e > 0 ? c.freq_res[e - 1] : s.prev_freq_res;
      for (int k = 0; k < bands; ++k) {
        int i = k;
        // When the resolution changes, band k is matched to the band of the other resolution that
        // covers the same start.
        if (res != prev_res) {
          if (res == 0) {
            // low resolution band k starts where a high resolution band does
            i = 0;
            while (i < t.n_high && t.high[i] != t.low[k]) ++i;
          } else {
            // A high resolution band takes the last low band whose start is at or below its own.
            i = 0;
            while (i + 1 < t.n_low && t.low[i + 1] <= t.high[k]) ++i;
          }
          if (i >= kMaxBands) return false;
        }
        c.env[e][k] = prev[i] + step * c.env[e][k];
      }
    }
    // Out of range values return false before the state is touched, so the next frame still deltas
    // against the last good envelope.
    for (int k = 0; k < bands; ++k)
      if (c.env[e][k] < 0 || c.env[e][k] > max_env) return false;
  }
  for (int n = 0; n < c.num_noise; ++n) {
    if (c.df_noise[n] == 0) {
      c.noise[n][0] *= step;
      for (int k = 1; k < t.n_noise; ++k) c.noise[n][k] = c.noise[n][k - 1] + step * c.noise[n][k];
    } else {
      const int* prev = n > 0 ? c.noise[n - 1] : s.prev_noise;
      for (int k = 0; k < t.n_noise; ++k) c.noise[n][k] = prev[k] + step * c.noise[n][k];
    }
    for (int k = 0; k < t.n_noise; ++k)
      if (c.noise[n][k] < 0 || c.noise[n][k] > (balance ? 24 : 30)) return false;
  }
  // Whole rows are copied, including bands above this resolution's count.
  int last = c.num_env - 1;
  std::memcpy(s.prev_env, c.env[last], sizeof s.prev_env);
  s.prev_freq_res = c.freq_res[last];
  std::memcpy(s.prev_noise, c.noise[c.num_noise - 1], sizeof s.prev_noise);
  return true;
}

void Dequantize(const ChannelFrame& c, const FrequencyTables& t, ChannelLevels& out) {
  // With amp_res 0 an index counts half, e.g. env 10 gives 2^(5 + 6) = 2048; noise index 6 gives
  // 2^0 = 1.
  const float a = c.amp_res ? 1.0f : 0.5f;
  for (int e = 0; e < c.num_env; ++e) {
    int bands = c.freq_res[e] ? t.n_high : t.n_low;
    for (int k = 0; k < bands; ++k) out.env[e][k] = std::exp2(c.env[e][k] * a + 6.0f);
  }
  for (int n = 0; n < c.num_noise; ++n)
    for (int k = 0; k < t.n_noise; ++k) out.noise[n][k] = std::exp2(6.0f - c.noise[n][k]);
}

void DequantizeCoupled(const ChannelFrame& a, const ChannelFrame& b, const FrequencyTables& t, ChannelLevels& left,
                       ChannelLevels& right) {
  const float alpha = a.amp_res ? 1.0f : 0.5f;
  const float pan = a.amp_res ? 12.0f : 24.0f;
  for (int e = 0; e < a.num_env; ++e) {
    int bands = a.freq_res[e] ? t.n_high : t.n_low;
    for (int k = 0; k < bands; ++k) {
      // left + right equals level. A balance index equal to pan (12 at amp_res 1) gives ratio 1,
      // so each side gets half.
      float level = std::exp2(a.env[e][k] * alpha + 7.0f);
      float ratio = std::exp2((pan - b.env[e][k]) * alpha);
      left.env[e][k] = level / (1.0f + ratio);
      right.env[e][k] = left.env[e][k] * ratio;
    }
  }
  for (int n = 0; n < a.num_noise; ++n)
    for (int k = 0; k < t.n_noise; ++k) {
      float level = std::exp2(7.0f - a.noise[n][k]);
      float ratio = std::exp2(12.0f - b.noise[n][k]);
      left.noise[n][k] = level / (1.0f + ratio);
      right.noise[n][k] = left.noise[n][k] * ratio;
    }
}

}  // namespace sbr
