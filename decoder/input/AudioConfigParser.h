#pragma once
#include "input/StreamConfig.h"

class CAACBaseReporter;
class CBitstreamReader;

// Parses an AudioSpecificConfig (or the fixed part of an ADTS header standing in its place) at the
// reader's position into config. Texts of failures go to sink's error callback when sink is given,
// else to the last-error text. With backward_signalling the SBR/PS extension that may follow the
// configuration is read too. Returns 0 or -4.
int parse_audio_specific_config(CBitstreamReader& reader, StreamConfig& config, CAACBaseReporter* sink,
                                bool backward_signalling);

// GASpecificConfig of an object type; may replace config.channel_configuration by a PCE's count.
int parse_ga_specific_config(CBitstreamReader& reader, StreamConfig& config, int object_type);
