/*
 * Collects one frame's HE-AAC output. Each decode_element call hands a channel element's core
 * samples to the CSbrElementDecoder kept for that position, which renders into a two-channel
 * scratch buffer. The produced channels are then copied, one after another, into an output buffer
 * that only grows. begin_frame rewinds the channel count without freeing memory, and reset also
 * drops every element's decoder.
 */
#include "sbr/CAACPlusDecoder.h"

#include <algorithm>
#include <new>

#include "sbr/CSbrElementDecoder.h"

CAACPlusDecoder::CAACPlusDecoder(int core_sample_rate, int core_channels)
    : core_sample_rate_(core_sample_rate), core_channels_(core_channels) {
  // Two channels of 2048 samples, enough for a pair element or a mono element that yields
  // parametric stereo.
  scratch_.resize(2 * kOutputSamples);
}

CAACPlusDecoder::~CAACPlusDecoder() = default;

void CAACPlusDecoder::reset() {
  elements_.clear();
  begin_frame();
}

void CAACPlusDecoder::begin_frame() {
  output_channels_ = 0;
  frame_has_ps_ = false;
}

float* CAACPlusDecoder::append_channel() {
  const size_t need = static_cast<size_t>(output_channels_ + 1) * kOutputSamples;
  // The buffer is never shrunk, so later frames reuse it; for example the third channel needs 3 x
  // 2048 = 6144 floats.
  if (output_.size() < need) output_.resize(need);
  return output_.data() + static_cast<size_t>(output_channels_++) * kOutputSamples;
}

const float* CAACPlusDecoder::output_channel(int index) const {
  if (index < 0 || index >= output_channels_) return nullptr;
  return output_.data() + static_cast<size_t>(index) * kOutputSamples;
}

HeElementResult CAACPlusDecoder::decode_element(int position, const SbrPayloadView& payload, const float* const* core,
                                                int core_count) {
  if (position < 0 || position >= kMaxElements || core == nullptr || core_count < 1 || core_count > 2)
    return HeElementResult::LeftOut;
  try {
    if (elements_.size() <= static_cast<size_t>(position)) elements_.resize(position + 1);
    auto& element = elements_[position];
    // an element position that changes between a single channel and a pair starts afresh
    if (!element || element->core_channels() != core_count)
      element = std::make_unique<CSbrElementDecoder>(2 * core_sample_rate_, core_count);
    float* out[2] = {scratch_.data(), scratch_.data() + kOutputSamples};
    int produced = 0;
    const HeElementResult result = element->decode(payload, core, out, produced);
    // Channels land in call order, so the output channel order follows the order of decode_element
    // calls.
    for (int c = 0; c < produced; ++c) std::copy(out[c], out[c] + kOutputSamples, append_channel());
    if (produced > core_count) frame_has_ps_ = true;
    return result;
  } catch (const std::bad_alloc&) {
    return HeElementResult::NoMemory;
  }
}
