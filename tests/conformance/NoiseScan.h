#pragma once
#include <string>
#include <vector>

// Which 1024-sample output blocks of an ADTS stream decoded without start skip carry noise
// substitution, per output channel: a frame with a noise band feeds its own block and, through the
// overlap, the next.
using NoiseMap = std::vector<std::vector<bool>>;  // [output channel][block]
NoiseMap NoiseBlocksOfAdts(const std::string& path);
