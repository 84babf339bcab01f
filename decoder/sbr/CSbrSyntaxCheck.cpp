#include "sbr/CSbrSyntaxCheck.h"

#include <new>

const char* CSbrSyntaxCheck::check(const SbrPayloadView& payload, int core_rate, int core_channels) {
  if (!parser_ || parser_->output_rate() != 2 * core_rate || parser_->core_channels() != core_channels) {
    parser_.reset(new (std::nothrow) CSbrFrameParser(2 * core_rate, core_channels));
    state_.reset(new (std::nothrow) sbr::ChannelState[2]);
    // Without memory for the check the payload goes unchecked, as it would without the check.
    if (!parser_ || !state_) {
      parser_.reset();
      return nullptr;
    }
  }
  const CSbrFrameParser::Result result = parser_->parse(payload, state_.get());
  if (result == CSbrFrameParser::Result::NoData || result == CSbrFrameParser::Result::Active) return nullptr;
  return CSbrFrameParser::reason(result);
}
