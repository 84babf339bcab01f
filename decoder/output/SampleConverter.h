#pragma once
#include <cstdint>

// Conversion of float samples on a 16-bit scale (full scale about +-32768) into the six
// output sample formats: 0 unsigned 8-bit, 1 signed 8-bit, 2/3 signed 16-bit little/big
// endian, 4/5 signed 24-bit little/big endian.
namespace sample_converter {

constexpr int kFormats = 6;

// Bytes per sample of a format (0 for an unknown format).
int bytes_per_sample(int format);

// Integer value of one sample in a format (before byte packing).
int32_t convert_one(int format, float x);

// Converts count samples into out, packed in the format's byte order.
void convert(int format, const float* in, int64_t count, uint8_t* out);

} // namespace sample_converter
