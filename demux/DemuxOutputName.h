#pragma once
#include <cstdint>
#include <string>

// The first free output file name for a stream of a container: SaveFolder + the container's name
// without its extension + "_%.4d" (0, 1, 2, ...) + the media type's extension. SaveFolder ends
// in "/" or is empty (then the name has no folder part).
std::string GetFreeOutputFileName(const std::string& FileNameIn, const std::string& SaveFolder, int32_t MediaType);
