#include "sbr/SbrHfGenerator.h"

#include <cmath>

#include "tables/sbr_tables.h"

namespace sbr {
namespace {

using cdouble = std::complex<double>;

// Second order prediction coefficients of low band k.
void Predict(const ChannelState& s, int k, cfloat& alpha0, cfloat& alpha1) {
  // phi[i][j] = sum_n x(n - i) * conj(x(n - j)) over the frame and its look-back
  cdouble phi01, phi02, phi12;
  double phi11 = 0.0, phi22 = 0.0;
  const int n_end = kQmfSlots + 6;
  for (int n = 0; n < n_end; ++n) {
    const cdouble x0(s.x_low[n + kHfAdj][k]);
    const cdouble x1(s.x_low[n + kHfAdj - 1][k]);
    const cdouble x2(s.x_low[n + kHfAdj - 2][k]);
    phi01 += x0 * std::conj(x1);
    phi02 += x0 * std::conj(x2);
    phi12 += x1 * std::conj(x2);
    phi11 += std::norm(x1);
    phi22 += std::norm(x2);
  }
  cdouble a1, a0;
  const double d = phi22 * phi11 - std::norm(phi12) / (1.0 + 1e-6);
  if (d != 0.0) a1 = (phi01 * phi12 - phi02 * phi11) / d;
  if (phi11 != 0.0) a0 = -(phi01 + a1 * std::conj(phi12)) / phi11;
  if (std::norm(a0) >= 16.0 || std::norm(a1) >= 16.0) a0 = a1 = 0.0;
  alpha0 = cfloat(a0);
  alpha1 = cfloat(a1);
}

}  // namespace

void GenerateHighBand(const ChannelFrame& c, const FrequencyTables& t, ChannelState& s, cfloat (*x_high)[kMaxBands]) {
  float bw[kMaxNoiseBands];
  for (int i = 0; i < t.n_noise; ++i) {
    float target = kSbrInvfBandwidth[c.invf_mode[i] & 3][s.prev_invf[i] & 3];
    float v = target < s.prev_bw[i] ? 0.75f * target + 0.25f * s.prev_bw[i]
                                    : 0.90625f * target + 0.09375f * s.prev_bw[i];
    bw[i] = v < 0.015625f ? 0.0f : v;
  }
  for (int i = 0; i < t.n_noise; ++i) {
    s.prev_bw[i] = bw[i];
    s.prev_invf[i] = c.invf_mode[i];
  }

  cfloat alpha0[32], alpha1[32];
  for (int k = 0; k < t.k0 && k < 32; ++k) Predict(s, k, alpha0[k], alpha1[k]);

  const int first = kRate * c.t_env[0] + kHfAdj;
  const int last = kRate * c.t_env[c.num_env] + kHfAdj;
  int k = t.kx;
  int g = 0;
  for (int p = 0; p < t.num_patches; ++p) {
    for (int x = 0; x < t.patch_num_subbands[p]; ++x, ++k) {
      const int src = t.patch_start_subband[p] + x;
      if (k >= kMaxBands || src < 0 || src >= 32) return;
      while (g + 1 < t.n_noise && k >= t.noise[g + 1]) ++g;
      const float b = bw[g];
      const cfloat a0 = alpha0[src] * b;
      const cfloat a1 = alpha1[src] * (b * b);
      const float a0r = a0.real(), a0i = a0.imag(), a1r = a1.real(), a1i = a1.imag();
      for (int l = first; l < last; ++l) {
        const cfloat x0 = s.x_low[l][src], x1 = s.x_low[l - 1][src], x2 = s.x_low[l - 2][src];
        x_high[l][k] = {x0.real() + a0r * x1.real() - a0i * x1.imag() + a1r * x2.real() - a1i * x2.imag(),
                        x0.imag() + a0r * x1.imag() + a0i * x1.real() + a1r * x2.imag() + a1i * x2.real()};
      }
    }
  }
}

}  // namespace sbr
