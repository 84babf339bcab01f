#pragma once
#include "meliora.h"

class CBitstreamReader;

// Reads an ADIF header at the reader's position, its program_config_elements into pce (the last
// one stays). 0 read, 1 more data, -1 the data are not ADIF.
int parse_adif_header(CBitstreamReader& reader, PceRecord& pce);
