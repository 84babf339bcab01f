#include "ps/PsHybridFilterBank.h"

#include <cmath>
#include <cstring>

#include "dsp/SimdClones.h"
#include "dsp/SimdVector.h"

namespace ps {

using meliora::simd::d4;
using meliora::simd::f8;

PsHybridFilterBank::PsHybridFilterBank(bool use34) : use34_(use34) {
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
  for (int s = 0; s < num_splits_; ++s) {
    const Split& sp = splits_[s];
    for (int q = 0; q < sp.q; ++q)
      for (int j = 0; j < 13; ++j) {
        if (sp.real) {
          taps_[s][q][j] = sp.proto[j] * static_cast<float>(std::cos(M_PI * q * (j - 6)));
        } else {
          double theta = 2.0 * M_PI / sp.q * (q + 0.5) * (j - 6);
          taps_[s][q][j] = cfloat(static_cast<float>(sp.proto[j] * std::cos(theta)), static_cast<float>(sp.proto[j] * std::sin(theta)));
        }
      }
  }
  const PsHybridBand* table = band_table();
  int listed = 0;
  for (int b = 0; b < 64; ++b) {
    first_band_[b] = listed;
    for (int k = 0; k < bands(); ++k)
      if (table[k].qmf_band == b) bands_of_[listed++] = k;
    band_count_[b] = listed - first_band_[b];
  }
  reset();
}

// Four slots per vector: the taps as (re, re) and (-im, im) pairs against the input and its
// (im, re) swap give each product's terms, and each output's sum, in the order of the scalar loop.
MELIORA_SIMD_CLONES void PsHybridFilterBank::Filter(const cfloat* taps, const cfloat* in, cfloat* out) {
  f8 re[13], im[13];
  for (int j = 0; j < 13; ++j) {
    const float r = taps[j].real(), i = taps[j].imag();
    re[j] = f8{r, r, r, r, r, r, r, r};
    im[j] = f8{-i, i, -i, i, -i, i, -i, i};
  }
  for (int n = 0; n < kQmfSlots; n += 4) {
    f8 sum{};
    for (int j = 0; j < 13; ++j) {
      f8 x;
      meliora::simd::load(x, reinterpret_cast<const float*>(in + n + 12 - j));
      sum += re[j] * x + im[j] * MELIORA_SHUFFLE(x, x, 1, 0, 3, 2, 5, 4, 7, 6);
    }
    meliora::simd::store(reinterpret_cast<float*>(out + n), sum);
  }
}

void PsHybridFilterBank::reset() {
  for (auto& h : history_)
    for (auto& v : h) v = 0.0f;
}

void PsHybridFilterBank::analyse(const cfloat (*qmf)[64], cfloat (*out)[kQmfSlots]) {
  const PsHybridBand* table = band_table();
  const int n_bands = bands();
  cfloat outputs[12][kQmfSlots];
  for (int s = 0; s < num_splits_; ++s) {
    const Split& sp = splits_[s];
    // slot n of the frame (n from -6 to 37) sits at in[n + 6]
    cfloat in[6 + kQmfSlots + kLookAhead];
    std::memcpy(in, history_[s], sizeof history_[s]);
    for (int n = 0; n < kQmfSlots + kLookAhead; ++n) in[6 + n] = qmf[n][sp.qmf_band];
    for (int q = 0; q < sp.q; ++q) Filter(taps_[s][q], in, outputs[q]);
    std::memcpy(history_[s], in + kQmfSlots, sizeof history_[s]);
    for (int k = 0; k < n_bands; ++k) {
      if (table[k].qmf_band != sp.qmf_band) continue;
      for (int n = 0; n < kQmfSlots; ++n) {
        cfloat v = outputs[table[k].output_a][n];
        if (table[k].output_b >= 0) v += outputs[table[k].output_b][n];
        out[k][n] = v;
      }
    }
  }
  for (int k = 0; k < n_bands; ++k) {
    if (table[k].output_a >= 0) continue;
    for (int n = 0; n < kQmfSlots; ++n) out[k][n] = qmf[n][table[k].qmf_band];
  }
}

// Each QMF band is the sum of its hybrid bands, from zero in band order; the sums come as rows
// over the slots and go out four bands by four slots at a time, transposed.
MELIORA_SIMD_CLONES void PsHybridFilterBank::synthesise(const cfloat (*in)[kQmfSlots], cfloat (*qmf)[64]) const {
  float sums[64][2 * kQmfSlots];  // raw floats: a complex array would be zeroed first
  const float* rows[64];
  int sum_rows = 0;
  for (int b = 0; b < 64; ++b) {
    const int* bands = bands_of_ + first_band_[b];
    if (band_count_[b] == 1) {
      rows[b] = reinterpret_cast<const float*>(in[bands[0]]);
      continue;
    }
    float* sum = sums[sum_rows++];
    for (int n = 0; n < kQmfSlots; n += 4) {
      f8 v{};
      for (int i = 0; i < band_count_[b]; ++i) {
        f8 x;
        meliora::simd::load(x, reinterpret_cast<const float*>(in[bands[i]] + n));
        v += x;
      }
      meliora::simd::store(sum + 2 * n, v);
    }
    rows[b] = sum;
  }
  for (int b = 0; b < 64; b += 4)
    for (int n = 0; n < kQmfSlots; n += 4) {
      d4 block[4];
      for (int j = 0; j < 4; ++j) {
        f8 v;
        meliora::simd::load(v, rows[b + j] + 2 * n);
        v += f8{};
        std::memcpy(&block[j], &v, sizeof v);
      }
      meliora::simd::transpose(block);
      for (int i = 0; i < 4; ++i) std::memcpy(reinterpret_cast<float*>(qmf[n + i] + b), &block[i], sizeof block[i]);
    }
}

}  // namespace ps
