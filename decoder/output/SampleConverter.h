#pragma once
#include <cstdint>

// Conversion of float samples on a 16-bit scale (full scale about +-32768) into the six
// output sample formats: 0 unsigned 8-bit, 1 signed 8-bit, 2/3 signed 16-bit little/big
// endian, 4/5 signed 24-bit little/big endian, and the extension 6: 32-bit float little endian
// at +-1.0 full scale, neither rounded nor clamped.
namespace sample_converter {

constexpr int kFormats = 7;
constexpr int kFloat32 = 6;

// Bytes per sample of a format (0 for an unknown format).
int bytes_per_sample(int format);

// Integer value of one sample in an integer format (before byte packing); 0 for float.
int32_t convert_one(int format, float x);

// Converts count samples into out, packed in the format's byte order.
void convert(int format, const float* in, int64_t count, uint8_t* out);

// Signed 16-bit little-endian output straight from one array per output position (null: a
// silent position): samples frames of channel_count samples, the values convert() gives.
void convert_interleaved_s16le(const float* const* positions, int channel_count, int samples, uint8_t* out);

} // namespace sample_converter
