#include "sbr/SbrHfAdjuster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "tables/sbr_tables.h"

namespace sbr {

void AdjustHighBand(const ChannelFrame& c, const ChannelLevels& lv, const Header& h, const FrequencyTables& t,
                    ChannelState& s, const cfloat (*x_high)[kMaxBands]) {
  const int kx = t.kx, M = t.m, L = c.num_env;
  const int l_a_prev = s.prev_l_a_at_end ? 0 : -1;

  // sinusoid positions: the middle QMF band of each high resolution band
  int s_index[kMaxEnvelopes][kMaxBands] = {};
  for (int e = 0; e < L; ++e)
    for (int i = 0; i < t.n_high; ++i) {
      int m = (t.high[i] + t.high[i + 1]) / 2 - kx;
      if (m < 0 || m >= M) continue;
      s_index[e][m] = c.add_harmonic[i] && (e >= c.l_a || s.s_index_mapped_prev[m] == 1);
    }

  for (int e = 0; e < L; ++e) {
    const int* table = c.freq_res[e] ? t.high : t.low;
    const int n_bands = c.freq_res[e] ? t.n_high : t.n_low;
    int q = 0;
    while (q + 1 < c.num_noise && c.t_env[e] >= c.t_noise[q + 1]) ++q;
    const int slot0 = kRate * c.t_env[e] + kHfAdj;
    const int slot1 = kRate * c.t_env[e + 1] + kHfAdj;
    const bool transient = e == c.l_a || e == l_a_prev;

    float e_orig[kMaxBands], q_mapped[kMaxBands], e_curr[kMaxBands];
    int s_mapped[kMaxBands];
    int band = 0, nband = 0;
    for (int m = 0; m < M; ++m) {
      const int k = m + kx;
      while (band + 1 < n_bands && k >= table[band + 1]) ++band;
      while (nband + 1 < t.n_noise && k >= t.noise[nband + 1]) ++nband;
      e_orig[m] = lv.env[e][band];
      q_mapped[m] = lv.noise[q][nband];
      int any = 0;
      for (int j = table[band] - kx; j < table[band + 1] - kx; ++j) any |= s_index[e][j];
      s_mapped[m] = any;
    }

    if (h.interpol_freq) {
      const float scale = 1.0f / (slot1 - slot0);
      for (int m = 0; m < M; ++m) {
        float sum = 0.0f;
        for (int l = slot0; l < slot1; ++l) sum += std::norm(x_high[l][m + kx]);
        e_curr[m] = sum * scale;
      }
    } else {
      for (int b = 0; b < n_bands; ++b) {
        float sum = 0.0f;
        for (int k = table[b]; k < table[b + 1]; ++k)
          for (int l = slot0; l < slot1; ++l) sum += std::norm(x_high[l][k]);
        const float avg = sum / static_cast<float>((slot1 - slot0) * (table[b + 1] - table[b]));
        for (int k = table[b]; k < table[b + 1]; ++k) e_curr[k - kx] = avg;
      }
    }

    float gain[kMaxBands], q_m[kMaxBands], s_m[kMaxBands];
    const float delta = transient ? 0.0f : 1.0f;
    for (int m = 0; m < M; ++m) {
      const float temp = e_orig[m] / (1.0f + q_mapped[m]);
      q_m[m] = std::sqrt(temp * q_mapped[m]);
      s_m[m] = s_index[e][m] ? std::sqrt(temp) : 0.0f;
      if (!s_mapped[m])
        gain[m] = std::sqrt(e_orig[m] / ((1.0f + e_curr[m]) * (1.0f + q_mapped[m] * delta)));
      else
        gain[m] = std::sqrt(e_orig[m] * q_mapped[m] / ((1.0f + e_curr[m]) * (1.0f + q_mapped[m])));
      gain[m] += FLT_MIN;
    }

    for (int b = 0; b < t.n_limiter; ++b) {
      const int m0 = t.limiter[b] - kx, m1 = t.limiter[b + 1] - kx;
      float sum_orig = 0.0f, sum_curr = 0.0f;
      for (int m = m0; m < m1; ++m) {
        sum_orig += e_orig[m];
        sum_curr += e_curr[m];
      }
      float g_max = kSbrLimiterGains[h.limiter_gains] * std::sqrt((FLT_EPSILON + sum_orig) / (FLT_EPSILON + sum_curr));
      g_max = std::min(g_max, 1e5f);
      for (int m = m0; m < m1; ++m) {
        const float q_max = q_m[m] * g_max / gain[m];
        q_m[m] = std::min(q_m[m], q_max);
        gain[m] = std::min(gain[m], g_max);
      }
      float sum_adj = 0.0f;
      for (int m = m0; m < m1; ++m)
        sum_adj += e_curr[m] * gain[m] * gain[m] + s_m[m] * s_m[m] + (delta != 0.0f && s_m[m] == 0.0f ? q_m[m] * q_m[m] : 0.0f);
      const float boost = std::min(std::sqrt((FLT_EPSILON + sum_orig) / (FLT_EPSILON + sum_adj)), 1.584893192f);
      for (int m = m0; m < m1; ++m) {
        gain[m] *= boost;
        q_m[m] *= boost;
        s_m[m] *= boost;
      }
    }

    if (!s.hist_valid) {
      for (int j = 0; j < 4; ++j) {
        std::memcpy(s.g_hist[j], gain, sizeof(float) * M);
        std::memcpy(s.q_hist[j], q_m, sizeof(float) * M);
      }
      s.hist_valid = true;
    }
    const bool smooth = h.smoothing_mode == 0 && !transient;
    for (int l = slot0; l < slot1; ++l) {
      // g_hist[j] holds the gains of slot l - 1 - j
      float g_filt[kMaxBands], q_filt[kMaxBands];
      for (int m = 0; m < M; ++m) {
        if (smooth) {
          g_filt[m] = kSbrSmoothingFilter[0] * gain[m];
          q_filt[m] = kSbrSmoothingFilter[0] * q_m[m];
          for (int j = 0; j < 4; ++j) {
            g_filt[m] += kSbrSmoothingFilter[j + 1] * s.g_hist[j][m];
            q_filt[m] += kSbrSmoothingFilter[j + 1] * s.q_hist[j][m];
          }
        } else {
          g_filt[m] = gain[m];
          q_filt[m] = q_m[m];
        }
      }
      for (int j = 3; j > 0; --j) {
        std::memcpy(s.g_hist[j], s.g_hist[j - 1], sizeof(float) * M);
        std::memcpy(s.q_hist[j], s.q_hist[j - 1], sizeof(float) * M);
      }
      std::memcpy(s.g_hist[0], gain, sizeof(float) * M);
      std::memcpy(s.q_hist[0], q_m, sizeof(float) * M);

      const float* phase = kSbrHarmonicPhase[s.sine_index];
      float sign = (kx & 1) ? -1.0f : 1.0f;
      for (int m = 0; m < M; ++m) {
        const int k = m + kx;
        s.noise_index = (s.noise_index + 1) & 511;
        cfloat y = x_high[l][k] * g_filt[m];
        if (s_m[m] != 0.0f) {
          y += cfloat(s_m[m] * phase[0], s_m[m] * phase[1] * sign);
        } else if (!transient) {
          y += cfloat(q_filt[m] * kSbrNoiseTable[s.noise_index][0], q_filt[m] * kSbrNoiseTable[s.noise_index][1]);
        }
        s.y[l][k] = y;
        sign = -sign;
      }
      s.sine_index = (s.sine_index + 1) & 3;
    }
  }

  std::memset(s.s_index_mapped_prev, 0, sizeof s.s_index_mapped_prev);
  for (int m = 0; m < M; ++m) s.s_index_mapped_prev[m] = s_index[L - 1][m];
  s.prev_l_a_at_end = c.l_a == L;
}

}  // namespace sbr
