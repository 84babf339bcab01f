#pragma once
#include <memory>

#include "ps/PsProcessor.h"
#include "sbr/CAACPlusDecoder.h"
#include "sbr/CSbrFrameParser.h"
#include "sbr/SbrChannelState.h"
#include "sbr/SbrEnvelopeDecoder.h"
#include "sbr/SbrQmfAnalysis.h"
#include "sbr/SbrQmfSynthesis.h"

// SBR (and, for a single channel, parametric stereo) decoder of one channel element: one or
// two core channels of 1024 samples in, one or two channels of 2048 samples out.
class CSbrElementDecoder {
public:
  CSbrElementDecoder(int output_rate, int core_channels);
  int core_channels() const { return core_channels_; }

  // out holds two pointers to 2048 samples; produced tells how many of them were written.
  // Whatever the result, the filter banks advance so that the next frame joins on.
  HeElementResult decode(const SbrPayloadView& payload, const float* const* core, float* const* out, int& produced);

private:
  CSbrFrameParser::Result parse(const SbrPayloadView& payload);
  void run_channel(int ch, bool active, const float* core);

  int core_channels_;
  CSbrFrameParser parser_;
  sbr::ChannelLevels levels_[2];
  sbr::ChannelState state_[2];
  SbrQmfAnalysis analysis_[2];
  SbrQmfSynthesis synthesis_[2];
  bool ps_active_ = false;
  bool ps_in_frame_ = false;
  std::unique_ptr<ps::PsProcessor> ps_;
  // QMF signal of each channel for output: the frame and the look-ahead slots of the low band
  sbr::cfloat x_[2][sbr::kQmfSlots + 6][64];
  sbr::cfloat x_high_[sbr::kHighSlots][sbr::kMaxBands];
  sbr::cfloat ps_out_[2][sbr::kQmfSlots][64];
  int bands_[2] = {32, 32};
};
