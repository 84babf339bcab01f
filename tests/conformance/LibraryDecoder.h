#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Decodes a whole stream through the public interface of the built libcv_meliora.so, the way the
// validation engine drives it (ADIF named by its header, as the decode command does), with no start
// skip and the float output read back on the 16-bit scale.
struct DecodedPcm {
    bool ok = false;
    std::string error;
    int rate = 0;
    int channels = 0;
    int64_t frames_decoded = 0;
    std::vector<float> samples;  // interleaved
    int64_t length() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

DecodedPcm DecodeWithLibrary(const std::string& path, int max_channels = 8);
