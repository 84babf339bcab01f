#include "sbr/SbrHfAdjuster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/SimdClones.h"
#include "dsp/SimdVector.h"
#include "sbr/SbrEnvelopeGains.h"
#include "tables/sbr_tables.h"

namespace sbr {

namespace {

using meliora::simd::f4;
using meliora::simd::f8;

// e[m] = sum over the slots of |x_high[l][kx + m]|^2 / slots, four bands per vector, each
// summed in slot order.
MELIORA_SIMD_CLONES void BandEnergies(const cfloat (*x_high)[kMaxBands], int kx, int bands, int slot0, int slot1,
                                      float* e) {
  const float scale = 1.0f / (slot1 - slot0);
  int m = 0;
  for (; m + 4 <= bands; m += 4) {
    f4 sum{};
    for (int l = slot0; l < slot1; ++l) {
      f8 v;
      meliora::simd::load(v, reinterpret_cast<const float*>(x_high[l] + kx + m));
      const f8 square = v * v;
      sum += MELIORA_SHUFFLE(square, square, 0, 2, 4, 6) + MELIORA_SHUFFLE(square, square, 1, 3, 5, 7);
    }
    for (int j = 0; j < 4; ++j) e[m + j] = sum[j] * scale;
  }
  for (; m < bands; ++m) {
    float sum = 0.0f;
    for (int l = slot0; l < slot1; ++l) sum += std::norm(x_high[l][m + kx]);
    e[m] = sum * scale;
  }
}

// out[m] = f0 * now[m] + f1 * history[0][m] + ... + f4 * history[3][m], in that order.
MELIORA_SIMD_CLONES void SmoothGains(const float* now, const float* const* history, int bands, float* out) {
  for (int m = 0; m < bands; ++m) {
    float v = kSbrSmoothingFilter[0] * now[m];
    for (int j = 0; j < 4; ++j) v += kSbrSmoothingFilter[j + 1] * history[j][m];
    out[m] = v;
  }
}

// One slot of the adjusted high band: y = x * g, plus the sinusoid where there is one, else the
// noise unless the envelope is a transient. Band m takes noise entry noise_index + 1 + m and
// the sinusoid with the sign (-1)^(kx + m) on its imaginary part.
MELIORA_SIMD_CLONES void AdjustSlot(const cfloat* x_high, int kx, int bands, const float* g, const float* q,
                                    const float* sine, bool transient, const float* phase, int noise_index,
                                    cfloat* y) {
  const float first_sign = (kx & 1) ? -1.0f : 1.0f;
  // The sinusoid's (re, im) factors for four bands; the imaginary sign alternates by band.
  const f8 phases = {phase[0], phase[1], phase[0], phase[1], phase[0], phase[1], phase[0], phase[1]};
  const f8 signs = {1.0f, first_sign, 1.0f, -first_sign, 1.0f, first_sign, 1.0f, -first_sign};
  int m = 0;
  for (; m + 4 <= bands; m += 4) {
    const int noise = (noise_index + 1 + m) & 511;
    if (noise + 4 > 512) break;
    f8 x, noise_values;
    f4 g4, q4, s4;
    meliora::simd::load(x, reinterpret_cast<const float*>(x_high + kx + m));
    meliora::simd::load(noise_values, kSbrNoiseTable[noise]);
    g4 = *reinterpret_cast<const meliora::simd::f4_unaligned*>(g + m);
    q4 = *reinterpret_cast<const meliora::simd::f4_unaligned*>(q + m);
    s4 = *reinterpret_cast<const meliora::simd::f4_unaligned*>(sine + m);
    const f8 gains = MELIORA_SHUFFLE(g4, g4, 0, 0, 1, 1, 2, 2, 3, 3);
    const f8 noise_levels = MELIORA_SHUFFLE(q4, q4, 0, 0, 1, 1, 2, 2, 3, 3);
    const f8 sines = MELIORA_SHUFFLE(s4, s4, 0, 0, 1, 1, 2, 2, 3, 3);
    const f8 scaled = x * gains;
    const f8 with_sine = scaled + sines * phases * signs;
    const f8 otherwise = transient ? scaled : scaled + noise_levels * noise_values;
    meliora::simd::store(reinterpret_cast<float*>(y + kx + m), sines != 0.0f ? with_sine : otherwise);
  }
  float sign = (m & 1) ? -first_sign : first_sign;
  for (; m < bands; ++m) {
    const int noise = (noise_index + 1 + m) & 511;
    cfloat v = x_high[kx + m] * g[m];
    if (sine[m] != 0.0f) {
      v += cfloat(sine[m] * phase[0], sine[m] * phase[1] * sign);
    } else if (!transient) {
      v += cfloat(q[m] * kSbrNoiseTable[noise][0], q[m] * kSbrNoiseTable[noise][1]);
    }
    y[kx + m] = v;
    sign = -sign;
  }
}

}  // namespace

void AdjustHighBand(const ChannelFrame& c, const ChannelLevels& lv, const Header& h, const FrequencyTables& t,
                    ChannelState& s, const cfloat (*x_high)[kMaxBands]) {
  const int kx = t.kx, M = t.m, L = c.num_env;
  const int l_a_prev = s.prev_l_a_at_end ? 0 : -1;
  int s_index[kMaxEnvelopes][kMaxBands];
  SinusoidPositions(c, t, s, s_index);

  for (int e = 0; e < L; ++e) {
    const int slot0 = kRate * c.t_env[e] + kHfAdj;
    const int slot1 = kRate * c.t_env[e + 1] + kHfAdj;
    const bool transient = e == c.l_a || e == l_a_prev;

    float e_curr[kMaxBands];
    if (h.interpol_freq) {
      BandEnergies(x_high, kx, M, slot0, slot1, e_curr);
    } else {
      BandAveragedEnergies(c, t, e, slot0, slot1, x_high, e_curr);
    }

    EnvelopeGains gains;
    ComputeEnvelopeGains(c, lv, h, t, e, s_index[e], transient, e_curr, gains);
    const float* gain = gains.gain;
    const float* q_m = gains.noise;
    const float* s_m = gains.sine;

    if (!s.hist_valid) {
      for (int j = 0; j < 4; ++j) {
        std::memcpy(s.g_hist[j], gain, sizeof(float) * M);
        std::memcpy(s.q_hist[j], q_m, sizeof(float) * M);
      }
      s.hist_valid = true;
    }
    // The gains stay the same over the envelope, so slot i of it sees the history shifted by i
    // with this envelope's gains in front: from the fifth slot on the filter gives one value.
    const bool smooth = h.smoothing_mode == 0 && !transient;
    const int slots = slot1 - slot0;
    float g_filt[5][kMaxBands], q_filt[5][kMaxBands];
    const int variants = smooth ? std::min(slots, 5) : 1;
    for (int i = 0; i < variants; ++i) {
      if (!smooth) {
        std::memcpy(g_filt[i], gain, sizeof(float) * M);
        std::memcpy(q_filt[i], q_m, sizeof(float) * M);
        continue;
      }
      const float* g_hist[4];
      const float* q_hist[4];
      for (int j = 0; j < 4; ++j) {
        g_hist[j] = j < i ? gain : s.g_hist[j - i];
        q_hist[j] = j < i ? q_m : s.q_hist[j - i];
      }
      SmoothGains(gain, g_hist, M, g_filt[i]);
      SmoothGains(q_m, q_hist, M, q_filt[i]);
    }
    for (int j = 3; j >= 0; --j) {
      const float* g = j < slots ? gain : s.g_hist[j - slots];
      const float* q = j < slots ? q_m : s.q_hist[j - slots];
      if (g != s.g_hist[j]) std::memcpy(s.g_hist[j], g, sizeof(float) * M);
      if (q != s.q_hist[j]) std::memcpy(s.q_hist[j], q, sizeof(float) * M);
    }

    for (int l = slot0; l < slot1; ++l) {
      const int i = std::min(l - slot0, variants - 1);
      AdjustSlot(x_high[l], kx, M, g_filt[i], q_filt[i], s_m, transient, kSbrHarmonicPhase[s.sine_index],
                 s.noise_index, s.y[l]);
      s.noise_index = (s.noise_index + M) & 511;
      s.sine_index = (s.sine_index + 1) & 3;
    }
  }

  std::memset(s.s_index_mapped_prev, 0, sizeof s.s_index_mapped_prev);
  for (int m = 0; m < M; ++m) s.s_index_mapped_prev[m] = s_index[L - 1][m];
  s.prev_l_a_at_end = c.l_a == L;
}

}  // namespace sbr
