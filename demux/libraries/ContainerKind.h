#pragma once
#include <cstdint>

struct AVFormatContext;

// The container kinds, one per library; each library accepts only files of its kind.
enum class ContainerKind : int32_t { MP4 = 0, ProRes, MXF, WAV, AVI, ASF, MPEG2 };

struct AVInputFormat;

// True when files of the probed format may belong to the kind (checked before the file is read).
bool IsFormatOfKind(ContainerKind kind, const AVInputFormat* format);

// True when the opened file (format probed, header read) belongs to the kind.
bool IsFileOfKind(ContainerKind kind, const AVFormatContext* context);

// Formats whose audio payload is stored as transmitted: ADTS stays ADTS.
bool CarriesElementaryStreams(const AVFormatContext* context);
