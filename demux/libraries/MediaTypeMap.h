#pragma once
#include <cstdint>

struct AVFormatContext;
struct AVStream;

// The media type code of a stream (0 when the codec has none).
int32_t MediaTypeOfStream(const AVFormatContext* context, const AVStream* stream);
