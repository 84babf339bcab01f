#pragma once
#include "sbr/SbrTypes.h"
#include "sbrbits/SbrBitReader.h"

class PsBitstream;

namespace sbr {

// Reads sbr_header() into header.
void ReadHeader(SbrBitReader& r, Header& header);

// Reads sbr_data() of a single channel element (channels 1) or a channel pair (2) with the
// tables in force. ps receives a parametric stereo extension when one is present (single
// channel only); ps_found tells whether it was (also when it failed to read). False when the data
// are inconsistent.
bool ReadData(SbrBitReader& r, int channels, const Header& header, const FrequencyTables& t,
              ChannelFrame ch[2], int& coupling, PsBitstream* ps, bool& ps_found);

}  // namespace sbr
