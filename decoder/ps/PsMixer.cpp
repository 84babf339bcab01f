#include "ps/PsMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/SimdClones.h"
#include "dsp/SimdVector.h"

namespace ps {

using meliora::simd::f8;

void MapParameters(const int* in, int count, int* out, int target) {
  int doubled[22] = {};
  if (count == 10 || count == 5) {
    // the coarse grids double up onto 20 (IID/ICC) or 10 of 11 (IPD/OPD) bands
    for (int b = 0; b < count; ++b) doubled[2 * b] = doubled[2 * b + 1] = in[b];
    in = doubled;
    count = count == 10 ? 20 : 11;
  }
  if (count == target) {
    std::memcpy(out, in, sizeof(int) * target);
    return;
  }
  const bool to34 = target > count;
  const PsParMap* map = to34 ? kPsParMap20To34 : kPsParMap34To20;
  const int rows = to34 ? static_cast<int>(std::size(kPsParMap20To34)) : static_cast<int>(std::size(kPsParMap34To20));
  // the weights are multiples of 1/12
  int num[kMaxParBands] = {};
  for (int i = 0; i < rows; ++i) {
    if (map[i].target >= target || map[i].source >= count) continue;
    num[map[i].target] += static_cast<int>(std::lround(map[i].weight * 12.0f)) * in[map[i].source];
  }
  for (int b = 0; b < target; ++b) out[b] = num[b] / 12;
}

PsMixer::PsMixer(bool use34) {
  bands_ = use34 ? 91 : 71;
  par_bands_ = use34 ? 34 : 20;
  ipd_bands_ = use34 ? 17 : 11;
  table_ = use34 ? kPsHybridBands34 : kPsHybridBands20;
  reset();
}

void PsMixer::reset() {
  for (auto& m : prev_) m = {0.0f, 0.0f, 0.0f, 0.0f};
  std::memset(ipd_hist_, 0, sizeof ipd_hist_);
  std::memset(opd_hist_, 0, sizeof opd_hist_);
}

PsMixer::Matrix PsMixer::compute(const FrameParams& p, int iid, int icc, int ipd, int opd, bool phase, int band) {
  const float* iid_db = p.iid_fine ? kPsIidDbFine : kPsIidDbDefault;
  const int offset = p.iid_fine ? 15 : 7;
  // indexes held over from a frame with the other IID resolution may lie outside this one's grid
  const float c = std::pow(10.0f, iid_db[std::clamp(iid, -offset, offset) + offset] / 20.0f);
  const float rho = kPsIccRho[std::clamp(icc, 0, 7)];
  float h11, h12, h21, h22;
  if (p.icc_mode < 3) {
    const float c1 = std::sqrt(2.0f / (1.0f + c * c));
    const float c2 = c * c1;
    const float alpha = 0.5f * std::acos(rho);
    const float beta = alpha * (c1 - c2) / static_cast<float>(M_SQRT2);
    h11 = c2 * std::cos(beta + alpha);
    h12 = c1 * std::cos(beta - alpha);
    h21 = c2 * std::sin(beta + alpha);
    h22 = c1 * std::sin(beta - alpha);
  } else {
    const float rho_b = std::max(rho, 0.05f);
    float alpha = 0.5f * std::atan2(2.0f * c * rho_b, c * c - 1.0f);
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
  Matrix m{h11, h12, h21, h22};
  if (phase && band < ipd_bands_) {
    // phases smoothed over this and the two previous envelopes with weights 1, 1/2, 1/4
    auto smooth = [](int cur, int* hist) {
      std::complex<float> sum = std::polar(1.0f, cur * static_cast<float>(M_PI / 4)) +
                                std::polar(0.5f, hist[0] * static_cast<float>(M_PI / 4)) +
                                std::polar(0.25f, hist[1] * static_cast<float>(M_PI / 4));
      hist[1] = hist[0];
      hist[0] = cur;
      return std::arg(sum);
    };
    const float opd_angle = smooth(opd, opd_hist_[band]);
    const float ipd_angle = smooth(ipd, ipd_hist_[band]);
    const cfloat rot1 = std::polar(1.0f, opd_angle);
    const cfloat rot2 = std::polar(1.0f, opd_angle - ipd_angle);
    m.h11 *= rot1;
    m.h21 *= rot1;
    m.h12 *= rot2;
    m.h22 *= rot2;
  }
  return m;
}

void PsMixer::process(const FrameParams& p, cfloat (*l)[kQmfSlots], cfloat (*r)[kQmfSlots]) {
  const bool phase = p.enable_ipdopd != 0;
  // The matrix of every parameter band and slot, stepped from each envelope's start to its end
  // as one band at a time would: a band that negates the phase uses its conjugate.
  Matrix start[kMaxParBands];
  std::memcpy(start, prev_, sizeof start);
  for (int e = 0; e < p.num_env; ++e) {
    int iid[kMaxParBands] = {}, icc[kMaxParBands] = {}, ipd[kMaxIpdBands] = {}, opd[kMaxIpdBands] = {};
    if (p.enable_iid) MapParameters(p.iid[e], p.nr_iid, iid, par_bands_);
    if (p.enable_icc) MapParameters(p.icc[e], p.nr_icc, icc, par_bands_);
    if (phase) {
      MapParameters(p.ipd[e], p.nr_ipdopd, ipd, ipd_bands_);
      MapParameters(p.opd[e], p.nr_ipdopd, opd, ipd_bands_);
    }
    Matrix end[kMaxParBands];
    for (int b = 0; b < par_bands_; ++b)
      end[b] = compute(p, iid[b], icc[b], b < ipd_bands_ ? ipd[b] : 0, b < ipd_bands_ ? opd[b] : 0, phase, b);

    const int from = p.border[e], to = p.border[e + 1];
    const float width = 1.0f / static_cast<float>(to - from);
    for (int b = 0; b < par_bands_; ++b) {
      Matrix h = start[b], step;
      step.h11 = (end[b].h11 - h.h11) * width;
      step.h12 = (end[b].h12 - h.h12) * width;
      step.h21 = (end[b].h21 - h.h21) * width;
      step.h22 = (end[b].h22 - h.h22) * width;
      for (int n = from + 1; n <= to; ++n) {
        h.h11 += step.h11;
        h.h12 += step.h12;
        h.h21 += step.h21;
        h.h22 += step.h22;
        slots_[b][0][n] = h.h11;
        slots_[b][1][n] = h.h12;
        slots_[b][2][n] = h.h21;
        slots_[b][3][n] = h.h22;
      }
    }
    std::memcpy(start, end, sizeof start);
  }
  std::memcpy(prev_, start, sizeof prev_);
  for (int k = 0; k < bands_; ++k) Mix(slots_[table_[k].par_band], table_[k].negate_phase != 0, l[k], r[k]);
}

// l = h11 * l + h21 * r and r = h12 * l + h22 * r for every slot, four slots per vector: the
// matrix as (re, re) and (-im, im) pairs against the signal and its (im, re) swap gives each
// term of the complex products in the order of the scalar sum.
MELIORA_SIMD_CLONES void PsMixer::Mix(const cfloat (*h)[kQmfSlots], bool conjugate, cfloat* l, cfloat* r) {
  const f8 flip = conjugate ? f8{1, -1, 1, -1, 1, -1, 1, -1} : f8{-1, 1, -1, 1, -1, 1, -1, 1};
  for (int n = 0; n < kQmfSlots; n += 4) {
    f8 s, d, m[4], re[4], im[4];
    meliora::simd::load(s, reinterpret_cast<const float*>(l + n));
    meliora::simd::load(d, reinterpret_cast<const float*>(r + n));
    for (int i = 0; i < 4; ++i) {
      meliora::simd::load(m[i], reinterpret_cast<const float*>(h[i] + n));
      re[i] = MELIORA_SHUFFLE(m[i], m[i], 0, 0, 2, 2, 4, 4, 6, 6);
      im[i] = MELIORA_SHUFFLE(m[i], m[i], 1, 1, 3, 3, 5, 5, 7, 7) * flip;
    }
    const f8 s_swapped = MELIORA_SHUFFLE(s, s, 1, 0, 3, 2, 5, 4, 7, 6);
    const f8 d_swapped = MELIORA_SHUFFLE(d, d, 1, 0, 3, 2, 5, 4, 7, 6);
    meliora::simd::store(reinterpret_cast<float*>(l + n), re[0] * s + im[0] * s_swapped + re[2] * d + im[2] * d_swapped);
    meliora::simd::store(reinterpret_cast<float*>(r + n), re[1] * s + im[1] * s_swapped + re[3] * d + im[3] * d_swapped);
  }
}

}  // namespace ps
