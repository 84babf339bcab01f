#pragma once
#include <memory>

#include "sbr/CSbrFrameParser.h"

// Reads the SBR (and parametric stereo) payloads of one channel element frame by frame without
// rendering them, so that decoding without HE-AAC still finds a payload that is damaged.
class CSbrSyntaxCheck {
public:
  // Null when the payload reads (or holds nothing to read yet), else why it does not.
  const char* check(const SbrPayloadView& payload, int core_rate, int core_channels);

private:
  std::unique_ptr<CSbrFrameParser> parser_;
  std::unique_ptr<sbr::ChannelState[]> state_;
};
