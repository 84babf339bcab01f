#include "ps/PsHybridFilterBank.h"

#include <cmath>
#include <cstring>

namespace ps {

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
  reset();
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
    for (int q = 0; q < sp.q; ++q) {
      cfloat taps[13];
      for (int j = 0; j < 13; ++j) {
        if (sp.real) {
          taps[j] = sp.proto[j] * static_cast<float>(std::cos(M_PI * q * (j - 6)));
        } else {
          double theta = 2.0 * M_PI / sp.q * (q + 0.5) * (j - 6);
          taps[j] = cfloat(static_cast<float>(sp.proto[j] * std::cos(theta)), static_cast<float>(sp.proto[j] * std::sin(theta)));
        }
      }
      // output at slot n = sum_j taps[j] * x(n + 6 - j)
      for (int n = 0; n < kQmfSlots; ++n) {
        cfloat sum = 0.0f;
        for (int j = 0; j < 13; ++j) {
          const cfloat x = in[n + 12 - j];
          sum += cfloat(taps[j].real() * x.real() - taps[j].imag() * x.imag(),
                        taps[j].real() * x.imag() + taps[j].imag() * x.real());
        }
        outputs[q][n] = sum;
      }
    }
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

void PsHybridFilterBank::synthesise(const cfloat (*in)[kQmfSlots], cfloat (*qmf)[64]) const {
  const PsHybridBand* table = band_table();
  for (int n = 0; n < kQmfSlots; ++n)
    for (int b = 0; b < 64; ++b) qmf[n][b] = 0.0f;
  for (int k = 0; k < bands(); ++k) {
    const int b = table[k].qmf_band;
    for (int n = 0; n < kQmfSlots; ++n) qmf[n][b] += in[k][n];
  }
}

}  // namespace ps
