#pragma once
#include <memory>

#include "ps/PsDecorrelator.h"
#include "ps/PsMixer.h"

namespace ps {

// Parametric stereo of one mono element in the QMF domain: hybrid analysis, decorrelation,
// mixing and hybrid synthesis into a left and a right QMF signal.
class PsProcessor {
public:
  PsProcessor();
  ~PsProcessor();
  // qmf: kQmfSlots + kLookAhead slots (the look-ahead from the delayed low band).
  void process(const FrameParams& p, const cfloat (*qmf)[64], cfloat (*left)[64], cfloat (*right)[64]);

private:
  void configure(bool use34);

  bool configured_ = false;
  bool use34_ = false;
  std::unique_ptr<PsHybridFilterBank> hybrid_;
  std::unique_ptr<PsDecorrelator> decorrelator_;
  std::unique_ptr<PsMixer> mixer_;
  cfloat l_[kMaxHybridBands][kQmfSlots];
  cfloat r_[kMaxHybridBands][kQmfSlots];
};

}  // namespace ps
