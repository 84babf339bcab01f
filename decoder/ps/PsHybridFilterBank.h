#pragma once
#include <complex>

#include "ps/PsTypes.h"
#include "tables/ps_tables.h"

namespace ps {

using cfloat = std::complex<float>;
constexpr int kMaxHybridBands = 91;
constexpr int kLookAhead = 6;  // QMF slots of the low band available beyond the frame

// Hybrid analysis (the lowest QMF bands split further by complex or real filters) and its
// synthesis. The 13-tap filters are centred on the current slot using the look-ahead slots
// that the SBR delay makes available, so the hybrid bands are not delayed.
class PsHybridFilterBank {
public:
  explicit PsHybridFilterBank(bool use34);
  bool use34() const { return use34_; }
  int bands() const { return use34_ ? 91 : 71; }
  const PsHybridBand* band_table() const { return use34_ ? kPsHybridBands34 : kPsHybridBands20; }
  void reset();

  // qmf: kQmfSlots + kLookAhead slots of 64 bands. out[k][n].
  void analyse(const cfloat (*qmf)[64], cfloat (*out)[kQmfSlots]);
  // in[k][n] back to qmf[n][64]; QMF bands above the hybrid range are taken from in as well.
  void synthesise(const cfloat (*in)[kQmfSlots], cfloat (*qmf)[64]) const;

private:
  struct Split {
    int qmf_band;
    int q;            // number of filter outputs
    bool real;        // real two-band filter
    const float* proto;
  };
  // One filter output over the frame: out[n] = sum_j taps[j] * in[n + 12 - j].
  static void Filter(const cfloat* taps, const cfloat* in, cfloat* out);

  bool use34_;
  Split splits_[5];
  int num_splits_;
  cfloat taps_[5][12][13];  // per split and filter output
  cfloat history_[5][6];  // the last six slots of each split QMF band
  // The hybrid bands of each QMF band, for the synthesis.
  int first_band_[64], band_count_[64], bands_of_[kMaxHybridBands];
};

}  // namespace ps
