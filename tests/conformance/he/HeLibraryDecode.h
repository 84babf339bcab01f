#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A whole stream decoded by libcv_meliora.so with HE-AAC on and no start skip, as float on the
// 16-bit scale (from 24-bit output).
struct HeDecode {
  std::string error;
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
};

HeDecode DecodeHeWithLibrary(const std::string& path);
HeDecode DecodeHeBytes(const std::vector<uint8_t>& data);
