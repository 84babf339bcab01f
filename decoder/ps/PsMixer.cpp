#include "ps/PsMixer.h"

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

void PsMixer::process(const FrameParams& p, cfloat (*l)[kQmfSlots], cfloat (*r)[kQmfSlots]) {
  const bool phase = p.enable_ipdopd != 0;
  // The matrix of every parameter band and slot, stepped from each envelope's start to its end
  // as one band at a time would: a band that negates the phase uses its conjugate.
  MixingMatrix start[kMaxParBands];
  std::memcpy(start, prev_, sizeof start);
  for (int e = 0; e < p.num_env; ++e) {
    int iid[kMaxParBands] = {}, icc[kMaxParBands] = {}, ipd[kMaxIpdBands] = {}, opd[kMaxIpdBands] = {};
    if (p.enable_iid) MapParameters(p.iid[e], p.nr_iid, iid, par_bands_);
    if (p.enable_icc) MapParameters(p.icc[e], p.nr_icc, icc, par_bands_);
    if (phase) {
      MapParameters(p.ipd[e], p.nr_ipdopd, ipd, ipd_bands_);
      MapParameters(p.opd[e], p.nr_ipdopd, opd, ipd_bands_);
    }
    MixingMatrix end[kMaxParBands];
    for (int b = 0; b < par_bands_; ++b)
      end[b] = b < ipd_bands_ && phase ? ComputeMixingMatrix(p, iid[b], icc[b], ipd[b], opd[b], ipd_hist_[b], opd_hist_[b])
                                        : ComputeMixingMatrix(p, iid[b], icc[b], 0, 0, nullptr, nullptr);

    const int from = p.border[e], to = p.border[e + 1];
    const float width = 1.0f / static_cast<float>(to - from);
    for (int b = 0; b < par_bands_; ++b) {
      MixingMatrix h = start[b], step;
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
