/*
 * Turns the dequantised levels of one envelope into per QMF band gains for the generated high
 * band. SinusoidPositions marks sinusoid bands for every envelope of the frame. When the header
 * does not interpolate, BandAveragedEnergies supplies the measured energies. ComputeEnvelopeGains
 * combines these into signal, noise and sinusoid levels, then applies the limiter and the
 * compensation boost per limiter band. Every array is indexed by m = k - kx.
 */
#include "sbr/SbrEnvelopeGains.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "tables/sbr_tables.h"

namespace sbr {

void SinusoidPositions(const ChannelFrame& c, const FrequencyTables& t, const ChannelState& s,
                       int (*s_index)[kMaxBands]) {
  const int kx = t.kx, M = t.m;
  for (int e = 0; e < c.num_env; ++e) {
    std::fill(s_index[e], s_index[e] + kMaxBands, 0);
    for (int i = 0; i < t.n_high; ++i) {
      // The sinusoid sits in the middle of its high band, e.g. bands 40 to 44 with kx 32 give m =
      // 10.
      int m = (t.high[i] + t.high[i + 1]) / 2 - kx;
      if (m < 0 || m >= M) continue;
      // Before envelope l_a, a sinusoid is placed only where the previous frame ended with one at
      // that band.
      s_index[e][m] = c.add_harmonic[i] && (e >= c.l_a || s.s_index_mapped_prev[m] == 1);
    }
  }
}

void BandAveragedEnergies(const ChannelFrame& c, const FrequencyTables& t, int e, int slot0, int slot1,
                          const cfloat (*x_high)[kMaxBands], float* e_curr) {
  const int* table = c.freq_res[e] ? t.high : t.low;
  const int n_bands = c.freq_res[e] ? t.n_high : t.n_low;
  for (int b = 0; b < n_bands; ++b) {
    float sum = 0.0f;
    for (int k = table[b]; k < table[b + 1]; ++k)
      for (int l = slot0; l < slot1; ++l) sum += std::norm(x_high[l][k]);
    // e.g. band 40 to 44 over slots 2 to 10 divides by 8 * 4 = 32.
    const float avg = sum / static_cast<float>((slot1 - slot0) * (table[b + 1] - table[b]));
    for (int k = table[b]; k < table[b + 1]; ++k) e_curr[k - t.kx] = avg;
  }
}

void ComputeEnvelopeGains(const ChannelFrame& c, const ChannelLevels& lv, const Header& h, const FrequencyTables& t,
                          int e, const int* s_index, bool transient, const float* e_curr, EnvelopeGains& g) {
  const int kx = t.kx, M = t.m;
  const int* table = c.freq_res[e] ? t.high : t.low;
  const int n_bands = c.freq_res[e] ? t.n_high : t.n_low;
  // Picks the last noise floor that starts at or before the envelope's start.
  int q = 0;
  while (q + 1 < c.num_noise && c.t_env[e] >= c.t_noise[q + 1]) ++q;

  float e_orig[kMaxBands], q_mapped[kMaxBands];
  int s_mapped[kMaxBands];
  int band = 0, nband = 0;
  for (int m = 0; m < M; ++m) {
    const int k = m + kx;
    while (band + 1 < n_bands && k >= table[band + 1]) ++band;
    while (nband + 1 < t.n_noise && k >= t.noise[nband + 1]) ++nband;
    e_orig[m] = lv.env[e][band];
    q_mapped[m] = lv.noise[q][nband];
    int any = 0;
    // A band counts as having a sinusoid if any of its QMF bands has one; this selects the gain
    // formula below.
    for (int j = table[band] - kx; j < table[band + 1] - kx; ++j) any |= s_index[j];
    s_mapped[m] = any;
  }

  float* gain = g.gain;
  float* q_m = g.noise;
  float* s_m = g.sine;
  // With a transient, delta 0 keeps the noise out of the gain's denominator and out of the
  // adjusted energy sum.
  const float delta = transient ? 0.0f : 1.0f;
  for (int m = 0; m < M; ++m) {
    // Splits E into noise sqrt(E*Q/(1+Q)) and sinusoid sqrt(E/(1+Q)).
    const float temp = e_orig[m] / (1.0f + q_mapped[m]);
    q_m[m] = std::sqrt(temp * q_mapped[m]);
    s_m[m] = s_index[m] ? std::sqrt(temp) : 0.0f;
    if (!s_mapped[m])
      gain[m] = std::sqrt(e_orig[m] / ((1.0f + e_curr[m]) * (1.0f + q_mapped[m] * delta)));
    else
      gain[m] = std::sqrt(e_orig[m] * q_mapped[m] / ((1.0f + e_curr[m]) * (1.0f + q_mapped[m])));
    // Keeps the gain positive, so the q_max division below has a nonzero divisor.
    gain[m] += FLT_MIN;
  }

  for (int b = 0; b < t.n_limiter; ++b) {
    const int m0 = t.limiter[b] - kx, m1 = t.limiter[b + 1] - kx;
    float sum_orig = 0.0f, sum_curr = 0.0f;
    for (int m = m0; m < m1; ++m) {
      sum_orig += e_orig[m];
      sum_curr += e_curr[m];
    }
    // The cap is the table factor times the amplitude ratio of original to measured energy over
    // the limiter band; the epsilons keep an all-zero band finite.
    float g_max = kSbrLimiterGains[h.limiter_gains] * std::sqrt((FLT_EPSILON + sum_orig) / (FLT_EPSILON + sum_curr));
    g_max = std::min(g_max, 1e5f);
    for (int m = m0; m < m1; ++m) {
      // When the gain is clipped, the noise is scaled down by the same factor.
      const float q_max = q_m[m] * g_max / gain[m];
      q_m[m] = std::min(q_m[m], q_max);
      gain[m] = std::min(gain[m], g_max);
    }
    float sum_adj = 0.0f;
    // Noise adds to the energy only where there is no sinusoid and no transient, matching how
    // AdjustSlot mixes it.
    for (int m = m0; m < m1; ++m)
      sum_adj += e_curr[m] * gain[m] * gain[m] + s_m[m] * s_m[m] + (delta != 0.0f && s_m[m] == 0.0f ? q_m[m] * q_m[m] : 0.0f);
    // The boost brings the band back toward its original energy, at most by an amplitude factor of
    // 1.584893192.
    const float boost = std::min(std::sqrt((FLT_EPSILON + sum_orig) / (FLT_EPSILON + sum_adj)), 1.584893192f);
    for (int m = m0; m < m1; ++m) {
      gain[m] *= boost;
      q_m[m] *= boost;
      s_m[m] *= boost;
    }
  }
}

}  // namespace sbr
