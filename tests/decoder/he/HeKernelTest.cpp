// The vectorised SBR and PS kernels against the plain loops they replaced, on random signals:
// the same operations in the same order per value, so the results are equal, not just close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ps/PsDecorrelator.h"
#include "ps/PsHybridFilterBank.h"
#include "ps/PsMixer.h"
#include "ps/PsMixingMatrix.h"
#include "sbr/SbrEnvelopeGains.h"
#include "sbr/SbrFrequencyTables.h"
#include "sbr/SbrHfAdjuster.h"
#include "sbr/SbrHfGenerator.h"
#include "tables/sbr_tables.h"

namespace {

using sbr::cfloat;

// Band layouts of real streams (rate, start, stop, scale, alter, noise bands, limiter bands).
struct Layout {
  // A sample rate plus the header codes passed to BuildFrequencyTables.
  int rate, start, stop, scale, alter, noise_bands, limiter_bands;
};
const Layout kLayouts[] = {
    {44100, 12, 9, 2, 1, 3, 2}, {22050, 12, 12, 2, 1, 2, 2}, {32000, 4, 8, 3, 1, 1, 2}, {48000, 14, 12, 1, 1, 3, 2},
    {48000, 5, 14, 0, 0, 2, 3},
};

// Writes the layout into the caller's header, which the adjuster test reuses. A failed build is
// reported but the tables are still returned.
sbr::FrequencyTables Tables(const Layout& l, sbr::Header& h) {
  h.start_freq = l.start;
  h.stop_freq = l.stop;
  h.freq_scale = l.scale;
  h.alter_scale = l.alter;
  h.noise_bands = l.noise_bands;
  h.limiter_bands = l.limiter_bands;
  sbr::FrequencyTables t;
  EXPECT_TRUE(sbr::BuildFrequencyTables(h, l.rate, t)) << l.rate;
  return t;
}

cfloat RandomValue(std::mt19937& rng, float amplitude) {
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  // Braced initialisation evaluates left to right, so the real part takes the first draw. An
  // amplitude of 0 gives zero.
  return {d(rng), d(rng)};
}

// The HF generator as it was: per band and slot, in double precision for the prediction.
void ReferencePredict(const sbr::ChannelState& s, int k, cfloat& alpha0, cfloat& alpha1) {
  // Sums the lag-1 and lag-2 autocorrelation terms of low band k in double precision. The window
  // runs from kHfAdj up to kQmfSlots + 6 + kHfAdj - 1, and each slot reaches back two slots.
  double r01 = 0, i01 = 0, r02 = 0, i02 = 0, r12 = 0, i12 = 0, phi11 = 0, phi22 = 0;
  for (int n = sbr::kHfAdj; n < sbr::kQmfSlots + 6 + sbr::kHfAdj; ++n) {
    const double x0r = s.x_low[n][k].real(), x0i = s.x_low[n][k].imag();
    const double x1r = s.x_low[n - 1][k].real(), x1i = s.x_low[n - 1][k].imag();
    const double x2r = s.x_low[n - 2][k].real(), x2i = s.x_low[n - 2][k].imag();
    r01 += x0r * x1r + x0i * x1i;
    i01 += x0i * x1r - x0r * x1i;
    r02 += x0r * x2r + x0i * x2i;
    i02 += x0i * x2r - x0r * x2i;
    r12 += x1r * x2r + x1i * x2i;
    i12 += x1i * x2r - x1r * x2i;
    phi11 += x1r * x1r + x1i * x1i;
    phi22 += x2r * x2r + x2i * x2i;
  }
  double a1r = 0, a1i = 0, a0r = 0, a0i = 0;
  // The cross term is divided by 1 + 1e-6 before the subtraction, and a zero determinant leaves
  // alpha1 at zero.
  const double d = phi22 * phi11 - (r12 * r12 + i12 * i12) / (1.0 + 1e-6);
  if (d != 0.0) {
    a1r = (r01 * r12 - i01 * i12 - r02 * phi11) / d;
    a1i = (r01 * i12 + i01 * r12 - i02 * phi11) / d;
  }
  if (phi11 != 0.0) {
    a0r = -(r01 + a1r * r12 + a1i * i12) / phi11;
    a0i = -(i01 + a1i * r12 - a1r * i12) / phi11;
  }
  // If either coefficient has a magnitude of 4 or more (squared magnitude 16), both are set to
  // zero.
  if (a0r * a0r + a0i * a0i >= 16.0 || a1r * a1r + a1i * a1i >= 16.0) a0r = a0i = a1r = a1i = 0.0;
  alpha0 = cfloat(static_cast<float>(a0r), static_cast<float>(a0i));
  alpha1 = cfloat(static_cast<float>(a1r), static_cast<float>(a1i));
}

void ReferenceGenerate(const sbr::ChannelFrame& c, const sbr::FrequencyTables& t, sbr::ChannelState& s,
                       cfloat (*x_high)[sbr::kMaxBands]) {
  float bw[sbr::kMaxNoiseBands];
  for (int i = 0; i < t.n_noise; ++i) {
    // The & 3 keeps both table indices within 0 to 3.
    float target = kSbrInvfBandwidth[c.invf_mode[i] & 3][s.prev_invf[i] & 3];
    // A falling target is smoothed with weights 0.75/0.25 and a rising or equal one with
    // 0.90625/0.09375; results below 0.015625 become zero.
    float v = target < s.prev_bw[i] ? 0.75f * target + 0.25f * s.prev_bw[i] : 0.90625f * target + 0.09375f * s.prev_bw[i];
    bw[i] = v < 0.015625f ? 0.0f : v;
  }
  // State is updated only after every band's bandwidth is computed, so each uses the previous
  // frame's values.
  for (int i = 0; i < t.n_noise; ++i) {
    s.prev_bw[i] = bw[i];
    s.prev_invf[i] = c.invf_mode[i];
  }
  cfloat alpha0[32], alpha1[32];
  // Coefficients are predicted only for sources below both k0 and 32, the size of the alpha
  // arrays.
  for (int k = 0; k < t.k0 && k < 32; ++k) ReferencePredict(s, k, alpha0[k], alpha1[k]);
  // Envelope borders are in time slots; kRate converts them to QMF slots and kHfAdj shifts them
  // into the x_low frame.
  const int first = sbr::kRate * c.t_env[0] + sbr::kHfAdj;
  const int last = sbr::kRate * c.t_env[c.num_env] + sbr::kHfAdj;
  int k = t.kx;
  int g = 0;
  for (int p = 0; p < t.num_patches; ++p) {
    for (int x = 0; x < t.patch_num_subbands[p]; ++x, ++k) {
      const int src = t.patch_start_subband[p] + x;
      // Generation stops at the first target band or source band out of range, leaving the
      // remaining patches unwritten.
      if (k >= sbr::kMaxBands || src < 0 || src >= 32) return;
      while (g + 1 < t.n_noise && k >= t.noise[g + 1]) ++g;
      const float b = bw[g];
      const cfloat a0 = alpha0[src] * b;
      // alpha1 is scaled by the bandwidth squared and alpha0 by the bandwidth once.
      const cfloat a1 = alpha1[src] * (b * b);
      const float a0r = a0.real(), a0i = a0.imag(), a1r = a1.real(), a1i = a1.imag();
      for (int l = first; l < last; ++l) {
        const cfloat x0 = s.x_low[l][src], x1 = s.x_low[l - 1][src], x2 = s.x_low[l - 2][src];
        // x0 + a0*x1 + a1*x2, with each complex product written out.
        x_high[l][k] = {x0.real() + a0r * x1.real() - a0i * x1.imag() + a1r * x2.real() - a1i * x2.imag(),
                        x0.imag() + a0r * x1.imag() + a0i * x1.real() + a1r * x2.imag() + a1i * x2.real()};
      }
    }
  }
}

// The HF adjuster as it was: energies and the output slot by slot and band by band, with the
// smoothing history shifted every slot (the gains are the decoder's own).
void ReferenceAdjust(const sbr::ChannelFrame& c, const sbr::ChannelLevels& lv, const sbr::Header& h, const sbr::FrequencyTables& t,
                    sbr::ChannelState& s, const cfloat (*x_high)[sbr::kMaxBands]) {
  const int kx = t.kx, M = t.m, L = c.num_env;
  // l_a_prev is 0 when the previous frame's transient marker sat at its end, so this frame's first
  // envelope also counts as transient; otherwise -1 matches no envelope.
  const int l_a_prev = s.prev_l_a_at_end ? 0 : -1;
  int s_index[sbr::kMaxEnvelopes][sbr::kMaxBands];
  sbr::SinusoidPositions(c, t, s, s_index);

  for (int e = 0; e < L; ++e) {
    const int slot0 = sbr::kRate * c.t_env[e] + sbr::kHfAdj;
    const int slot1 = sbr::kRate * c.t_env[e + 1] + sbr::kHfAdj;
    const bool transient = e == c.l_a || e == l_a_prev;

    float e_curr[sbr::kMaxBands];
    // With interpol_freq set, each QMF band gets its own mean energy over the envelope's slots;
    // otherwise band-averaged energies come from BandAveragedEnergies.
    if (h.interpol_freq) {
      const float scale = 1.0f / (slot1 - slot0);
      for (int m = 0; m < M; ++m) {
        float sum = 0.0f;
        for (int l = slot0; l < slot1; ++l) sum += std::norm(x_high[l][m + kx]);
        e_curr[m] = sum * scale;
      }
    } else {
      sbr::BandAveragedEnergies(c, t, e, slot0, slot1, x_high, e_curr);
    }

    sbr::EnvelopeGains gains;
    sbr::ComputeEnvelopeGains(c, lv, h, t, e, s_index[e], transient, e_curr, gains);
    const float* gain = gains.gain;
    const float* q_m = gains.noise;
    const float* s_m = gains.sine;

    // When no history is valid, all four entries are filled with the current gains, so the first
    // smoothing starts from a steady state.
    if (!s.hist_valid) {
      for (int j = 0; j < 4; ++j) {
        std::memcpy(s.g_hist[j], gain, sizeof(float) * M);
        std::memcpy(s.q_hist[j], q_m, sizeof(float) * M);
      }
      s.hist_valid = true;
    }
    // Smoothing is applied only with smoothing_mode 0 and outside transient envelopes; otherwise
    // the gains are used raw.
    const bool smooth = h.smoothing_mode == 0 && !transient;
    for (int l = slot0; l < slot1; ++l) {
      // g_hist[j] holds the gains of slot l - 1 - j
      float g_filt[sbr::kMaxBands], q_filt[sbr::kMaxBands];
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
      // The history shifts every slot, smoothing or not, so that g_hist[0] always holds the latest
      // gains.
      for (int j = 3; j > 0; --j) {
        std::memcpy(s.g_hist[j], s.g_hist[j - 1], sizeof(float) * M);
        std::memcpy(s.q_hist[j], s.q_hist[j - 1], sizeof(float) * M);
      }
      std::memcpy(s.g_hist[0], gain, sizeof(float) * M);
      std::memcpy(s.q_hist[0], q_m, sizeof(float) * M);

      const float* phase = kSbrHarmonicPhase[s.sine_index];
      // The sine's imaginary sign alternates band by band, starting negative when kx is odd.
      float sign = (kx & 1) ? -1.0f : 1.0f;
      for (int m = 0; m < M; ++m) {
        const int k = m + kx;
        // The noise index advances for every band, even where a sine replaces the noise, and wraps
        // at 512.
        s.noise_index = (s.noise_index + 1) & 511;
        cfloat y = x_high[l][k] * g_filt[m];
        // A sine takes priority; noise is added only where there is no sine and the envelope is
        // not transient.
        if (s_m[m] != 0.0f) {
          y += cfloat(s_m[m] * phase[0], s_m[m] * phase[1] * sign);
        } else if (!transient) {
          y += cfloat(q_filt[m] * kSbrNoiseTable[s.noise_index][0], q_filt[m] * kSbrNoiseTable[s.noise_index][1]);
        }
        s.y[l][k] = y;
        sign = -sign;
      }
      // The harmonic phase advances once per slot and wraps at 4.
      s.sine_index = (s.sine_index + 1) & 3;
    }
  }

  // Only the last envelope's sinusoid positions carry to the next frame, and bands beyond M are
  // cleared.
  std::memset(s.s_index_mapped_prev, 0, sizeof s.s_index_mapped_prev);
  for (int m = 0; m < M; ++m) s.s_index_mapped_prev[m] = s_index[L - 1][m];
  s.prev_l_a_at_end = c.l_a == L;
}

// The mixer as it was: the matrices stepped and the complex products written out per band
// and slot.
// a * x + b * y, written out: the library's complex product checks for infinities on every call
inline cfloat Mix(cfloat a, cfloat x, cfloat b, cfloat y) {
  return {a.real() * x.real() - a.imag() * x.imag() + b.real() * y.real() - b.imag() * y.imag(),
          a.real() * x.imag() + a.imag() * x.real() + b.real() * y.imag() + b.imag() * y.real()};
}

class ReferenceMixer {
 public:
  explicit ReferenceMixer(bool use34) {
    // 91 or 71 hybrid bands, 34 or 20 parameter bands, and 17 or 11 phase bands for the 34- and
    // 20-band layouts.
    bands_ = use34 ? 91 : 71;
    par_bands_ = use34 ? 34 : 20;
    ipd_bands_ = use34 ? 17 : 11;
    table_ = use34 ? kPsHybridBands34 : kPsHybridBands20;
    for (auto& m : prev_) m = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memset(ipd_hist_, 0, sizeof ipd_hist_);
    std::memset(opd_hist_, 0, sizeof opd_hist_);
  }
  void process(const ps::FrameParams& p, cfloat (*l)[ps::kQmfSlots], cfloat (*r)[ps::kQmfSlots]) {
    const bool phase = p.enable_ipdopd != 0;
    ps::MixingMatrix start[ps::kMaxParBands];
    // Each frame's interpolation starts from the matrices the previous frame ended on; those are
    // zero before the first frame.
    std::memcpy(start, prev_, sizeof start);
    for (int e = 0; e < p.num_env; ++e) {
      int iid[ps::kMaxParBands] = {}, icc[ps::kMaxParBands] = {}, ipd[ps::kMaxIpdBands] = {}, opd[ps::kMaxIpdBands] = {};
      if (p.enable_iid) ps::MapParameters(p.iid[e], p.nr_iid, iid, par_bands_);
      if (p.enable_icc) ps::MapParameters(p.icc[e], p.nr_icc, icc, par_bands_);
      if (phase) {
        ps::MapParameters(p.ipd[e], p.nr_ipdopd, ipd, ipd_bands_);
        ps::MapParameters(p.opd[e], p.nr_ipdopd, opd, ipd_bands_);
      }
      ps::MixingMatrix end[ps::kMaxParBands];
      // Phase parameters and their two-entry histories apply only to bands below ipd_bands_ when
      // phase is enabled; the other bands get zero phase and no history.
      for (int b = 0; b < par_bands_; ++b)
        end[b] = b < ipd_bands_ && phase
                     ? ps::ComputeMixingMatrix(p, iid[b], icc[b], ipd[b], opd[b], ipd_hist_[b], opd_hist_[b])
                     : ps::ComputeMixingMatrix(p, iid[b], icc[b], 0, 0, nullptr, nullptr);

      // Slots from+1 to to are stepped linearly, so slot to lands on the end matrices. With
      // border[0] = -1, the first envelope starts at slot 0.
      const int from = p.border[e], to = p.border[e + 1];
      const float width = 1.0f / static_cast<float>(to - from);
      for (int k = 0; k < bands_; ++k) {
        const int b = table_[k].par_band;
        ps::MixingMatrix h = start[b], step;
        step.h11 = (end[b].h11 - h.h11) * width;
        step.h12 = (end[b].h12 - h.h12) * width;
        step.h21 = (end[b].h21 - h.h21) * width;
        step.h22 = (end[b].h22 - h.h22) * width;
        // Bands marked negate_phase use the conjugates of both the start matrices and the steps.
        if (table_[k].negate_phase) {
          h = {std::conj(h.h11), std::conj(h.h12), std::conj(h.h21), std::conj(h.h22)};
          step = {std::conj(step.h11), std::conj(step.h12), std::conj(step.h21), std::conj(step.h22)};
        }
        for (int n = from + 1; n <= to; ++n) {
          h.h11 += step.h11;
          h.h12 += step.h12;
          h.h21 += step.h21;
          h.h22 += step.h22;
          // The left value is saved because l[k][n] is overwritten before the right output uses
          // it.
          const cfloat s = l[k][n];
          l[k][n] = Mix(h.h11, s, h.h21, r[k][n]);
          r[k][n] = Mix(h.h12, s, h.h22, r[k][n]);
        }
      }
      // Each envelope's end matrices become the next envelope's start.
      std::memcpy(start, end, sizeof start);
    }
    std::memcpy(prev_, start, sizeof prev_);
  }

 private:
  int bands_, par_bands_, ipd_bands_;
  const PsHybridBand* table_;
  ps::MixingMatrix prev_[ps::kMaxParBands];
  int ipd_hist_[ps::kMaxIpdBands][2];
  int opd_hist_[ps::kMaxIpdBands][2];
};

// The hybrid filter bank as it was: taps made per frame, products written out per slot.
class ReferenceHybrid {
 public:
  // Each split gives a QMF band, the number of sub-bands q, whether the filters are real, and a
  // 13-tap prototype. The 34-band layout splits QMF bands 0 to 4, the 20-band layout bands 0 to 2.
  explicit ReferenceHybrid(bool use34) : use34_(use34) {
    if (use34) {
      splits_[0] = {0, 12, false, kPsProtoQ12Cfg34};
      splits_[1] = {1, 8, false, kPsProtoQ8Cfg34};
      splits_[2] = {2, 4, false, kPsProtoQ4Cfg34};
      splits_[3] = {3, 4, false, kPsProtoQ4Cfg34};
      splits_[4] = {4, 4, false, kPsProtoQ4Cfg34};
      num_splits_ = 5;
    } else {
      splits_[0] = {0, 8, false, kPsProtoQ8Cfg20};
      splits_[1] = {1, 2, true, kPsProtoQ2Cfg20};
      splits_[2] = {2, 2, true, kPsProtoQ2Cfg20};
      num_splits_ = 3;
    }
    for (auto& h : history_)
      for (auto& v : h) v = 0.0f;
  }
  void analyse(const cfloat (*qmf)[64], cfloat (*out)[ps::kQmfSlots]) {
    const PsHybridBand* table = band_table();
    const int n_bands = bands();
    cfloat outputs[12][ps::kQmfSlots];
    for (int s = 0; s < num_splits_; ++s) {
      const Split& sp = splits_[s];
      // slot n of the frame (n from -6 to 37) sits at in[n + 6]
      cfloat in[6 + ps::kQmfSlots + ps::kLookAhead];
      // in[i] holds slot i - 6: six slots of history, then this frame's slots plus the look-ahead.
      std::memcpy(in, history_[s], sizeof history_[s]);
      for (int n = 0; n < ps::kQmfSlots + ps::kLookAhead; ++n) in[6 + n] = qmf[n][sp.qmf_band];
      for (int q = 0; q < sp.q; ++q) {
        cfloat taps[13];
        for (int j = 0; j < 13; ++j) {
          if (sp.real) {
            // Real splits modulate the prototype by cos(pi*q*(j-6)); complex splits use
            // e^(i*theta) with theta = 2*pi/Q*(q+0.5)*(j-6).
            taps[j] = sp.proto[j] * static_cast<float>(std::cos(M_PI * q * (j - 6)));
          } else {
            double theta = 2.0 * M_PI / sp.q * (q + 0.5) * (j - 6);
            taps[j] = cfloat(static_cast<float>(sp.proto[j] * std::cos(theta)), static_cast<float>(sp.proto[j] * std::sin(theta)));
          }
        }
        // output at slot n = sum_j taps[j] * x(n + 6 - j)
        for (int n = 0; n < ps::kQmfSlots; ++n) {
          cfloat sum = 0.0f;
          for (int j = 0; j < 13; ++j) {
            // in[n+12-j] is slot n+6-j, so tap 6 meets slot n itself.
            const cfloat x = in[n + 12 - j];
            sum += cfloat(taps[j].real() * x.real() - taps[j].imag() * x.imag(),
                          taps[j].real() * x.imag() + taps[j].imag() * x.real());
          }
          outputs[q][n] = sum;
        }
      }
      // Keeps in[kQmfSlots] onward (slots kQmfSlots-6 to kQmfSlots-1) as the next frame's slots -6
      // to -1.
      std::memcpy(history_[s], in + ps::kQmfSlots, sizeof history_[s]);
      for (int k = 0; k < n_bands; ++k) {
        if (table[k].qmf_band != sp.qmf_band) continue;
        for (int n = 0; n < ps::kQmfSlots; ++n) {
          cfloat v = outputs[table[k].output_a][n];
          // A hybrid band is one filter output, or the sum of two when output_b is not negative.
          if (table[k].output_b >= 0) v += outputs[table[k].output_b][n];
          out[k][n] = v;
        }
      }
    }
    // Bands with a negative output_a are not split and copy their QMF band unchanged.
    for (int k = 0; k < n_bands; ++k) {
      if (table[k].output_a >= 0) continue;
      for (int n = 0; n < ps::kQmfSlots; ++n) out[k][n] = qmf[n][table[k].qmf_band];
    }
  }
  // Every hybrid band is added into its QMF band; QMF bands no hybrid band maps to stay zero.
  void synthesise(const cfloat (*in)[ps::kQmfSlots], cfloat (*qmf)[64]) const {
    const PsHybridBand* table = band_table();
    for (int n = 0; n < ps::kQmfSlots; ++n)
      for (int b = 0; b < 64; ++b) qmf[n][b] = 0.0f;
    for (int k = 0; k < bands(); ++k) {
      const int b = table[k].qmf_band;
      for (int n = 0; n < ps::kQmfSlots; ++n) qmf[n][b] += in[k][n];
    }
  }

 private:
  struct Split {
    int qmf_band;
    int q;
    bool real;
    const float* proto;
  };
  bool use34_;
  Split splits_[5];
  int num_splits_;
  cfloat history_[5][6];
  int bands() const { return use34_ ? 91 : 71; }
  const PsHybridBand* band_table() const { return use34_ ? kPsHybridBands34 : kPsHybridBands20; }
};

// The decorrelator as it was: band by band and slot by slot.
// written out: the library's complex product checks for infinities on every call
inline cfloat MulWritten(cfloat a, cfloat b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

class ReferenceDecorrelator {
 public:
  explicit ReferenceDecorrelator(bool use34) {
    bands_ = use34 ? 91 : 71;
    par_bands_ = use34 ? 34 : 20;
    allpass_bands_ = use34 ? 50 : 30;
    short_delay_band_ = use34 ? 62 : 42;
    const int decay_cutoff = use34 ? 32 : 10;
    table_ = use34 ? kPsHybridBands34 : kPsHybridBands20;
    for (int k = 0; k < bands_; ++k) {
      const double f = table_[k].f_center;
      // phi_fract_ is e^(-i*pi*0.39*f) and q_fract_ is e^(-i*pi*kPsAllpassFract[m]*f), both using
      // the band's centre frequency f.
      phi_fract_[k] = cfloat(static_cast<float>(std::cos(-M_PI * 0.39 * f)), static_cast<float>(std::sin(-M_PI * 0.39 * f)));
      for (int m = 0; m < 3; ++m) {
        const double a = -M_PI * kPsAllpassFract[m] * f;
        q_fract_[k][m] = cfloat(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
      }
      // Decay is 1 up to the cutoff band and falls by 0.05 per band after it. For 20 bands, k=20
      // gives 0.5 and k=30 onward gives 0.
      decay_[k] = std::clamp(1.0f - 0.05f * static_cast<float>(k - decay_cutoff), 0.0f, 1.0f);
    }
    reset();
  }
  void reset() {
    for (auto& band : delay_)
      for (auto& v : band) v = 0.0f;
    for (auto& band : link_)
      for (auto& l : band)
        for (auto& v : l) v = 0.0f;
    std::fill(std::begin(peak_decay_), std::end(peak_decay_), 0.0f);
    std::fill(std::begin(power_smooth_), std::end(power_smooth_), 0.0f);
    std::fill(std::begin(peak_diff_smooth_), std::end(peak_diff_smooth_), 0.0f);
  }
  void process(const cfloat (*in)[ps::kQmfSlots], cfloat (*out)[ps::kQmfSlots]) {
    float gain[ps::kMaxParBands][ps::kQmfSlots];
    float power[ps::kMaxParBands][ps::kQmfSlots] = {};
    // Power is summed per parameter band and slot over all hybrid bands that map to it.
    for (int k = 0; k < bands_; ++k) {
      const int b = table_[k].par_band;
      for (int n = 0; n < ps::kQmfSlots; ++n) power[b][n] += std::norm(in[k][n]);
    }
    for (int b = 0; b < par_bands_; ++b)
      for (int n = 0; n < ps::kQmfSlots; ++n) {
        // The peak decays by a fixed factor per slot unless the new power exceeds it. Smoothed
        // power and the smoothed peak-minus-power difference move a quarter of the way each slot.
        // The gain drops below 1 only when 1.5 times that difference exceeds the smoothed power.
        peak_decay_[b] = std::max(peak_decay_[b] * 0.76592833836465f, power[b][n]);
        power_smooth_[b] += 0.25f * (power[b][n] - power_smooth_[b]);
        peak_diff_smooth_[b] += 0.25f * (peak_decay_[b] - power[b][n] - peak_diff_smooth_[b]);
        const float denom = 1.5f * peak_diff_smooth_[b];
        gain[b][n] = denom > power_smooth_[b] ? power_smooth_[b] / denom : 1.0f;
      }

    for (int k = 0; k < bands_; ++k) {
      const float* g = gain[table_[k].par_band];
      // line[i] is input slot i - kDelay of this frame
      cfloat line[kDelay + ps::kQmfSlots];
      std::memcpy(line, delay_[k], sizeof delay_[k]);
      std::memcpy(line + kDelay, in[k], sizeof(cfloat) * ps::kQmfSlots);
      if (k < allpass_bands_) {
        cfloat state[3][kLinkMax + ps::kQmfSlots];
        for (int m = 0; m < 3; ++m) std::memcpy(state[m], link_[k][m], sizeof link_[k][m]);
        for (int n = 0; n < ps::kQmfSlots; ++n) {
          // Allpass bands take the input two slots late, rotate it by phi_fract_, then pass it
          // through three cascaded links.
          cfloat x = MulWritten(line[kDelay + n - 2], phi_fract_[k]);
          for (int m = 0; m < 3; ++m) {
            const float ga = kPsAllpassCoef[m] * decay_[k];
            // w(n) = x(n) + ga * Q * w(n - d); y(n) = Q * w(n - d) - ga * w(n)
            const cfloat delayed = MulWritten(q_fract_[k][m], state[m][kLinkMax + n - kPsAllpassDelay[m]]);
            const cfloat w = x + ga * delayed;
            state[m][kLinkMax + n] = w;
            x = delayed - ga * w;
          }
          out[k][n] = g[n] * x;
        }
        // Keeps the w values of the last kLinkMax slots of this frame for each link.
        for (int m = 0; m < 3; ++m) std::memcpy(link_[k][m], state[m] + ps::kQmfSlots, sizeof link_[k][m]);
      } else {
        // Bands below short_delay_band_ are delayed by 14 slots and the rest by one.
        const int d = k < short_delay_band_ ? kDelay : 1;
        for (int n = 0; n < ps::kQmfSlots; ++n) out[k][n] = g[n] * line[kDelay + n - d];
      }
      // Keeps this frame's last 14 input slots as the next frame's delay line.
      std::memcpy(delay_[k], line + ps::kQmfSlots, sizeof delay_[k]);
    }
  }

 private:
  static constexpr int kDelay = 14;
  static constexpr int kLinkMax = 5;
  int bands_, par_bands_, allpass_bands_, short_delay_band_;
  const PsHybridBand* table_;
  cfloat phi_fract_[ps::kMaxHybridBands];
  cfloat q_fract_[ps::kMaxHybridBands][3];
  float decay_[ps::kMaxHybridBands];
  cfloat delay_[ps::kMaxHybridBands][kDelay];
  cfloat link_[ps::kMaxHybridBands][3][kLinkMax];
  float peak_decay_[ps::kMaxParBands];
  float power_smooth_[ps::kMaxParBands];
  float peak_diff_smooth_[ps::kMaxParBands];
};

// Random parametric stereo parameters on the grids of either configuration.
ps::FrameParams RandomParams(std::mt19937& rng, bool use34) {
  ps::FrameParams p;
  p.use34 = use34;
  p.enable_iid = 1;
  p.enable_icc = 1;
  p.iid_fine = rng() % 2 == 0;
  p.icc_mode = static_cast<int>(rng() % 6);
  p.nr_iid = p.nr_icc = use34 ? 34 : 20;
  p.enable_ipdopd = rng() % 2;
  p.nr_ipdopd = use34 ? 17 : 11;
  p.num_env = 1 + static_cast<int>(rng() % 4);
  p.border[0] = -1;
  // Borders start at -1 and each rises by 1 to 6 slots; the last is fixed at kQmfSlots - 1, so the
  // frame's slots are covered.
  for (int e = 1; e < p.num_env; ++e) p.border[e] = p.border[e - 1] + 1 + static_cast<int>(rng() % 6);
  p.border[p.num_env] = ps::kQmfSlots - 1;
  // Fine IID draws values in -15..15, coarse in -7..7.
  const int iid_range = p.iid_fine ? 15 : 7;
  for (int e = 0; e < p.num_env; ++e) {
    for (int b = 0; b < ps::kMaxParBands; ++b) {
      p.iid[e][b] = static_cast<int>(rng() % (2 * iid_range + 1)) - iid_range;
      p.icc[e][b] = static_cast<int>(rng() % 8);
    }
    for (int b = 0; b < ps::kMaxIpdBands; ++b) {
      // Phase values are drawn from 0 to 7 only when phase is enabled, and set to zero otherwise.
      p.ipd[e][b] = p.enable_ipdopd ? static_cast<int>(rng() % 8) : 0;
      p.opd[e][b] = p.enable_ipdopd ? static_cast<int>(rng() % 8) : 0;
    }
  }
  return p;
}

}  // namespace

TEST(HeKernels, HighBandGenerationMatchesThePlainLoops) {
  std::mt19937 rng(3);
  for (const Layout& layout : kLayouts) {
    sbr::Header h;
    const sbr::FrequencyTables t = Tables(layout, h);
    for (int trial = 0; trial < 4; ++trial) {
      auto a = std::make_unique<sbr::ChannelState>();
      for (auto& slot : a->x_low)
        for (auto& v : slot) v = RandomValue(rng, trial == 3 ? 0.0f : 3000.0f);
      sbr::ChannelFrame c;
      c.num_env = 1 + trial % 3;
      // One to three envelopes with evenly spaced borders over kTimeSlots.
      for (int e = 0; e <= c.num_env; ++e) c.t_env[e] = e * sbr::kTimeSlots / c.num_env;
      for (int i = 0; i < t.n_noise; ++i) c.invf_mode[i] = static_cast<int>(rng() % 4);
      // The copy gives the reference the same starting state, since both update prev_bw and
      // prev_invf.
      auto b = std::make_unique<sbr::ChannelState>(*a);
      static cfloat high_a[sbr::kHighSlots][sbr::kMaxBands], high_b[sbr::kHighSlots][sbr::kMaxBands];
      // Both outputs are zeroed each trial, so bands and slots that neither generator writes
      // compare equal.
      for (auto* high : {high_a, high_b})
        for (int l = 0; l < sbr::kHighSlots; ++l)
          for (int k = 0; k < sbr::kMaxBands; ++k) high[l][k] = {};
      sbr::GenerateHighBand(c, t, *a, high_a);
      ReferenceGenerate(c, t, *b, high_b);
      for (int l = 0; l < sbr::kHighSlots; ++l)
        for (int k = 0; k < sbr::kMaxBands; ++k)
          ASSERT_EQ(high_a[l][k], high_b[l][k]) << layout.rate << " slot " << l << " band " << k;
      for (int i = 0; i < t.n_noise; ++i) EXPECT_EQ(a->prev_bw[i], b->prev_bw[i]);
    }
  }
}

TEST(HeKernels, HighBandAdjustmentMatchesThePlainLoops) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> level(0.0f, 5e6f), noise(0.0f, 0.5f);
  for (const Layout& layout : kLayouts) {
    sbr::Header h;
    const sbr::FrequencyTables t = Tables(layout, h);
    for (int trial = 0; trial < 12; ++trial) {
      // Band-averaged energies every fourth trial, smoothing on every other trial, and all four
      // limiter settings in turn.
      h.interpol_freq = trial % 4 != 3;
      h.smoothing_mode = trial % 2;
      h.limiter_gains = trial % 4;
      sbr::ChannelFrame c;
      c.num_env = 1 + trial % 4;
      // uneven envelopes: some shorter than the smoothing filter
      int border = 0;
      for (int e = 0; e < c.num_env; ++e) {
        c.t_env[e] = border;
        // The last envelope ends at kTimeSlots. Each earlier one spans 1 to 6 slots but stops
        // early enough to leave at least one slot for every envelope after it.
        border = e + 1 == c.num_env ? sbr::kTimeSlots : std::min(border + 1 + static_cast<int>(rng() % 6), sbr::kTimeSlots - (c.num_env - e - 1));
      }
      c.t_env[c.num_env] = sbr::kTimeSlots;
      c.num_noise = c.num_env > 1 ? 2 : 1;
      c.t_noise[0] = 0;
      c.t_noise[1] = c.num_env > 1 ? c.t_env[1] : sbr::kTimeSlots;
      c.t_noise[2] = sbr::kTimeSlots;
      // Every third trial marks envelope 1 as transient; otherwise -1 marks none. With a single
      // envelope, l_a = 1 equals num_env, so the marker carries to the next frame.
      c.l_a = trial % 3 == 0 ? 1 : -1;
      for (int e = 0; e < c.num_env; ++e) c.freq_res[e] = (trial + e) % 2;
      for (int i = 0; i < t.n_high; ++i) c.add_harmonic[i] = rng() % 5 == 0;
      sbr::ChannelLevels levels;
      for (auto& env : levels.env)
        for (float& v : env) v = level(rng);
      for (auto& floor : levels.noise)
        for (float& v : floor) v = noise(rng);
      auto a = std::make_unique<sbr::ChannelState>();
      a->noise_index = static_cast<int>(rng() % 512);
      a->sine_index = static_cast<int>(rng() % 4);
      // Every fifth trial starts with invalid history, so the history fill runs.
      a->hist_valid = trial % 5 != 0;
      for (int j = 0; j < 4; ++j)
        for (int m = 0; m < sbr::kMaxBands; ++m) {
          a->g_hist[j][m] = level(rng) * 1e-6f;
          a->q_hist[j][m] = noise(rng);
        }
      for (int m = 0; m < sbr::kMaxBands; ++m) a->s_index_mapped_prev[m] = rng() % 4 == 0;
      static cfloat high[sbr::kHighSlots][sbr::kMaxBands];
      for (auto& slot : high)
        for (auto& v : slot) v = RandomValue(rng, 3000.0f);
      auto b = std::make_unique<sbr::ChannelState>(*a);
      sbr::AdjustHighBand(c, levels, h, t, *a, high);
      ReferenceAdjust(c, levels, h, t, *b, high);
      // Output and both histories are compared byte for byte; noise and sine indices must also end
      // equal.
      ASSERT_EQ(std::memcmp(a->y, b->y, sizeof a->y), 0) << layout.rate << " trial " << trial;
      ASSERT_EQ(std::memcmp(a->g_hist, b->g_hist, sizeof a->g_hist), 0) << layout.rate << " trial " << trial;
      ASSERT_EQ(std::memcmp(a->q_hist, b->q_hist, sizeof a->q_hist), 0) << layout.rate << " trial " << trial;
      EXPECT_EQ(a->noise_index, b->noise_index);
      EXPECT_EQ(a->sine_index, b->sine_index);
    }
  }
}

TEST(HeKernels, StereoMixingMatchesThePlainLoops) {
  std::mt19937 rng(13);
  for (bool use34 : {false, true}) {
    // Both mixers keep their end matrices and phase histories across the six frames, so later
    // frames test the carried state.
    ps::PsMixer mixer(use34);
    ReferenceMixer reference(use34);
    const int bands = use34 ? 91 : 71;
    for (int frame = 0; frame < 6; ++frame) {
      const ps::FrameParams p = RandomParams(rng, use34);
      static cfloat l_a[91][ps::kQmfSlots], r_a[91][ps::kQmfSlots], l_b[91][ps::kQmfSlots], r_b[91][ps::kQmfSlots];
      for (int k = 0; k < bands; ++k)
        for (int n = 0; n < ps::kQmfSlots; ++n) {
          l_a[k][n] = l_b[k][n] = RandomValue(rng, 3000.0f);
          r_a[k][n] = r_b[k][n] = RandomValue(rng, 3000.0f);
        }
      mixer.process(p, l_a, r_a);
      reference.process(p, l_b, r_b);
      for (int k = 0; k < bands; ++k)
        for (int n = 0; n < ps::kQmfSlots; ++n) {
          ASSERT_EQ(l_a[k][n], l_b[k][n]) << "band " << k << " slot " << n << " frame " << frame;
          ASSERT_EQ(r_a[k][n], r_b[k][n]) << "band " << k << " slot " << n << " frame " << frame;
        }
    }
  }
}

TEST(HeKernels, HybridAnalysisAndSynthesisMatchThePlainLoops) {
  std::mt19937 rng(17);
  for (bool use34 : {false, true}) {
    ps::PsHybridFilterBank bank(use34);
    ReferenceHybrid reference(use34);
    const int bands = use34 ? 91 : 71;
    // The filter history carries across frames, so frames after the first test the overlap of six
    // slots.
    for (int frame = 0; frame < 3; ++frame) {
      static cfloat qmf[ps::kQmfSlots + ps::kLookAhead][64];
      for (auto& slot : qmf)
        for (auto& v : slot) v = RandomValue(rng, 3000.0f);
      static cfloat a[91][ps::kQmfSlots], b[91][ps::kQmfSlots];
      bank.analyse(qmf, a);
      reference.analyse(qmf, b);
      for (int k = 0; k < bands; ++k)
        for (int n = 0; n < ps::kQmfSlots; ++n) ASSERT_EQ(a[k][n], b[k][n]) << "band " << k << " slot " << n;
      static cfloat out_a[ps::kQmfSlots][64], out_b[ps::kQmfSlots][64];
      bank.synthesise(a, out_a);
      reference.synthesise(b, out_b);
      ASSERT_EQ(std::memcmp(out_a, out_b, sizeof out_a), 0) << (use34 ? "34 bands" : "20 bands");
    }
  }
}

TEST(HeKernels, DecorrelationMatchesThePlainLoops) {
  std::mt19937 rng(19);
  for (bool use34 : {false, true}) {
    ps::PsDecorrelator decorrelator(use34);
    ReferenceDecorrelator reference(use34);
    const int bands = use34 ? 91 : 71;
    for (int frame = 0; frame < 4; ++frame) {
      static cfloat in[91][ps::kQmfSlots], a[91][ps::kQmfSlots], b[91][ps::kQmfSlots];
      // a transient in one frame
      const float amplitude = frame == 2 ? 30000.0f : 300.0f;
      for (int k = 0; k < bands; ++k)
        for (int n = 0; n < ps::kQmfSlots; ++n) in[k][n] = RandomValue(rng, n > 20 ? amplitude : 300.0f);
      decorrelator.process(in, a);
      reference.process(in, b);
      for (int k = 0; k < bands; ++k)
        for (int n = 0; n < ps::kQmfSlots; ++n) ASSERT_EQ(a[k][n], b[k][n]) << "band " << k << " slot " << n << " frame " << frame;
    }
  }
}
