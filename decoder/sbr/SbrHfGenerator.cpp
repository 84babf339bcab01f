#include "sbr/SbrHfGenerator.h"

#include <cmath>

#include "tables/sbr_tables.h"

namespace sbr {
namespace {

// Second order prediction coefficients of low band k (covariance method), in double precision
// with the complex products written out.
void Predict(const ChannelState& s, int k, cfloat& alpha0, cfloat& alpha1) {
  // phi_ij = sum_n x(n - i) * conj(x(n - j)) over the frame and its look-back
  double r01 = 0, i01 = 0, r02 = 0, i02 = 0, r12 = 0, i12 = 0, phi11 = 0, phi22 = 0;
  for (int n = kHfAdj; n < kQmfSlots + 6 + kHfAdj; ++n) {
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
  const double d = phi22 * phi11 - (r12 * r12 + i12 * i12) / (1.0 + 1e-6);
  if (d != 0.0) {
    // (phi01 * phi12 - phi02 * phi11) / d
    a1r = (r01 * r12 - i01 * i12 - r02 * phi11) / d;
    a1i = (r01 * i12 + i01 * r12 - i02 * phi11) / d;
  }
  if (phi11 != 0.0) {
    // -(phi01 + alpha1 * conj(phi12)) / phi11
    a0r = -(r01 + a1r * r12 + a1i * i12) / phi11;
    a0i = -(i01 + a1i * r12 - a1r * i12) / phi11;
  }
  if (a0r * a0r + a0i * a0i >= 16.0 || a1r * a1r + a1i * a1i >= 16.0) a0r = a0i = a1r = a1i = 0.0;
  alpha0 = cfloat(static_cast<float>(a0r), static_cast<float>(a0i));
  alpha1 = cfloat(static_cast<float>(a1r), static_cast<float>(a1i));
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
