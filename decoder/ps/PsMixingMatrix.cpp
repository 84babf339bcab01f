/*
 * Computes one parameter band's 2x2 mixing matrix for one envelope from its IID and ICC indexes,
 * using one of two procedures chosen by icc_mode. With phase histories it also rotates the left
 * terms (h11, h21) and the right terms (h12, h22). The caller owns the histories, and this
 * function moves them on, so each band must be called exactly once per envelope, in envelope
 * order.
 */
#include "ps/PsMixingMatrix.h"

#include <algorithm>
#include <cmath>

#include "tables/ps_tables.h"

namespace ps {

MixingMatrix ComputeMixingMatrix(const FrameParams& p, int iid, int icc, int ipd, int opd, int* ipd_hist,
                                 int* opd_hist) {
  using cfloat = std::complex<float>;
  const float* iid_db = p.iid_fine ? kPsIidDbFine : kPsIidDbDefault;
  // Fine indexes run from -15 to 15 and default ones from -7 to 7; adding the offset turns them
  // into table positions from 0, so index -20 on the fine grid clamps to -15 and reads entry 0.
  const int offset = p.iid_fine ? 15 : 7;
  // indexes held over from a frame with the other IID resolution may lie outside this one's grid
  const float c = std::pow(10.0f, iid_db[std::clamp(iid, -offset, offset) + offset] / 20.0f);
  const float rho = kPsIccRho[std::clamp(icc, 0, 7)];
  float h11, h12, h21, h22;
  if (p.icc_mode < 3) {
    // With c = 1, c1 = c2 = 1 and beta = 0, so rho = 1 gives alpha = 0 and h11 = h12 = 1, h21 =
    // h22 = 0: both outputs are the plain mono signal.
    const float c1 = std::sqrt(2.0f / (1.0f + c * c));
    const float c2 = c * c1;
    const float alpha = 0.5f * std::acos(rho);
    const float beta = alpha * (c1 - c2) / static_cast<float>(M_SQRT2);
    h11 = c2 * std::cos(beta + alpha);
    h12 = c1 * std::cos(beta - alpha);
    h21 = c2 * std::sin(beta + alpha);
    h22 = c1 * std::sin(beta - alpha);
  } else {
    // The floor keeps the atan2 arguments away from (0, 0) when c is 1.
    const float rho_b = std::max(rho, 0.05f);
    float alpha = 0.5f * std::atan2(2.0f * c * rho_b, c * c - 1.0f);
    // Half of atan2 lies in (-pi/2, pi/2]; moving negative values up by pi/2 keeps alpha in [0,
    // pi/2).
    if (alpha < 0.0f) alpha += static_cast<float>(M_PI / 2);
    const float mu_base = c + 1.0f / c;
    const float mu = std::sqrt(1.0f + (4.0f * rho_b * rho_b - 4.0f) / (mu_base * mu_base));
    const float gamma = std::atan(std::sqrt((1.0f - mu) / (1.0f + mu)));
    const float s2 = static_cast<float>(M_SQRT2);
    h11 = s2 * std::cos(alpha) * std::cos(gamma);
    h12 = s2 * std::sin(alpha) * std::cos(gamma);
    h21 = -s2 * std::sin(alpha) * std::sin(gamma);
    h22 = s2 * std::cos(alpha) * std::sin(gamma);
  }
  MixingMatrix m{h11, h12, h21, h22};
  if (ipd_hist && opd_hist) {
    // phases smoothed over this and the two previous envelopes with weights 1, 1/2, 1/4
    auto smooth = [](int cur, int* hist) {
      // Indexes are in steps of pi/4; the angle of the weighted sum of unit vectors is the
      // smoothed phase, and only afterwards does the history shift.
      std::complex<float> sum = std::polar(1.0f, cur * static_cast<float>(M_PI / 4)) +
                                std::polar(0.5f, hist[0] * static_cast<float>(M_PI / 4)) +
                                std::polar(0.25f, hist[1] * static_cast<float>(M_PI / 4));
      hist[1] = hist[0];
      hist[0] = cur;
      return std::arg(sum);
    };
    const float opd_angle = smooth(opd, opd_hist);
    const float ipd_angle = smooth(ipd, ipd_hist);
    // Left terms turn by the smoothed OPD, right terms by OPD minus IPD.
    const cfloat rot1 = std::polar(1.0f, opd_angle);
    const cfloat rot2 = std::polar(1.0f, opd_angle - ipd_angle);
    m.h11 *= rot1;
    m.h21 *= rot1;
    m.h12 *= rot2;
    m.h22 *= rot2;
  }
  return m;
}

}  // namespace ps
