#pragma once
#include "ps/PsHybridFilterBank.h"
#include "ps/PsMixingMatrix.h"

namespace ps {

// Mixes the mono and the decorrelated hybrid signals into left and right with the frame's
// IID, ICC and IPD/OPD parameters, interpolating the mixing matrix between envelope borders.
class PsMixer {
public:
  explicit PsMixer(bool use34);
  void reset();
  // l holds the mono signal on entry and the left output on return; r the decorrelated signal
  // and the right output.
  void process(const FrameParams& p, cfloat (*l)[kQmfSlots], cfloat (*r)[kQmfSlots]);

private:
  // Mixes one hybrid band with its parameter band's matrices per slot (h11, h12, h21, h22).
  static void Mix(const cfloat (*h)[kQmfSlots], bool conjugate, cfloat* l, cfloat* r);

  int bands_, par_bands_, ipd_bands_;
  const PsHybridBand* table_;
  MixingMatrix prev_[kMaxParBands];
  int ipd_hist_[kMaxIpdBands][2];
  cfloat slots_[kMaxParBands][4][kQmfSlots];  // this frame's h11, h12, h21, h22 per slot
  int opd_hist_[kMaxIpdBands][2];
};

// Brings parameter indexes from the stream's grid of `count` bands onto the grid of `target`
// bands (10 to 20 by doubling, 20 and 34 by the standard's weighted maps, truncating).
void MapParameters(const int* in, int count, int* out, int target);

}  // namespace ps
