/*
 * Runs one frame through hybrid analysis, decorrelation, mixing and synthesis, rebuilding all
 * three stages whenever the frame's band configuration differs from the current one.
 */
#include "ps/PsProcessor.h"

namespace ps {

PsProcessor::PsProcessor() = default;
PsProcessor::~PsProcessor() = default;

void PsProcessor::configure(bool use34) {
  // a change of the band configuration starts the filter states afresh
  hybrid_ = std::make_unique<PsHybridFilterBank>(use34);
  decorrelator_ = std::make_unique<PsDecorrelator>(use34);
  mixer_ = std::make_unique<PsMixer>(use34);
  use34_ = use34;
  configured_ = true;
}

void PsProcessor::process(const FrameParams& p, const cfloat (*qmf)[64], cfloat (*left)[64], cfloat (*right)[64]) {
  if (!configured_ || p.use34 != use34_) configure(p.use34);
  hybrid_->analyse(qmf, l_);
  decorrelator_->process(l_, r_);
  // The mixer overwrites l_ and r_ in place with left and right, so both syntheses must follow it.
  mixer_->process(p, l_, r_);
  hybrid_->synthesise(l_, left);
  hybrid_->synthesise(r_, right);
}

}  // namespace ps
