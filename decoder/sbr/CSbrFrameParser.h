#pragma once
#include "ps/PsBitstream.h"
#include "sbr/CAACPlusDecoder.h"
#include "sbr/SbrChannelState.h"

class SyntaxTracer;

// Reads one frame's SBR payload of a channel element: its CRC, the header and the frequency
// tables it implies, sbr_data with the time deltas resolved against the channels' state, and the
// parametric stereo data of a single channel. The decoder renders from what it read; a syntax
// check only asks whether it read.
class CSbrFrameParser {
public:
  enum class Result { NoData, Active, BadHeader, BadTables, BadData, BadPs, CrcFailed };

  CSbrFrameParser(int output_rate, int core_channels);
  int output_rate() const { return output_rate_; }
  int core_channels() const { return core_channels_; }

  // state holds core_channels() channels; new tables invalidate their history. With a tracer the
  // payload's syntax goes to it, origin being the frame bit of payload bit 0.
  Result parse(const SbrPayloadView& payload, sbr::ChannelState* state, SyntaxTracer* tracer = nullptr,
               int64_t origin = 0);

  const sbr::Header& header() const { return header_; }
  const sbr::FrequencyTables& tables() const { return tables_; }
  // Valid after Active.
  sbr::ChannelFrame& frame(int ch) { return frames_[ch]; }
  bool coupled() const { return coupling_ != 0; }
  bool ps_found() const { return ps_found_; }
  const PsBitstream& ps() const { return ps_bits_; }

  // A short text for a result other than NoData and Active.
  static const char* reason(Result result);

private:
  // False, and nothing changed, when the header's band tables cannot be built.
  bool apply_header(const sbr::Header& h, sbr::ChannelState* state);

  int output_rate_;
  int core_channels_;
  sbr::Header header_;
  bool header_valid_ = false;
  sbr::FrequencyTables tables_;
  sbr::ChannelFrame frames_[2];
  int coupling_ = 0;
  bool ps_found_ = false;
  PsBitstream ps_bits_;
};
