#pragma once
#include "meliora.h"

class CBitstreamReader;

// Reads a program_config_element (with its byte alignment and comment) into pce and marks it valid.
// Returns the channel count: 2 per channel pair and 1 per single channel of the front, side and
// back elements, plus one per LFE element.
int parse_program_config_element(CBitstreamReader& reader, PceRecord& pce);

int pce_channel_count(const PceRecord& pce);
