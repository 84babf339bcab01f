/*
 * Decides whether a libavformat format, or a file opened with it, belongs to one of the container
 * kinds. IsFormatOfKind judges the probed format alone; IsFileOfKind also looks at the opened
 * streams where a format serves two kinds.
 */
#include "ContainerKind.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

bool NameIs(const AVInputFormat* format, std::initializer_list<std::string_view> names)
{
    // Exact match on the whole name, so comma-joined names such as "matroska,webm" must be given
    // in full.
    const std::string_view name = format->name;
    for (auto n : names)
        if (name == n)
            return true;
    return false;
}

bool NameIs(const AVFormatContext* context, std::initializer_list<std::string_view> names)
{
    return NameIs(context->iformat, names);
}

bool IsQuickTimeFamily(const AVInputFormat* format)
{
    // A substring test, since the QuickTime demuxer's name is a comma-joined list that contains
    // "mov".
    return std::strstr(format->name, "mov") != nullptr;
}

bool IsQuickTimeFamily(const AVFormatContext* context)
{
    return IsQuickTimeFamily(context->iformat);
}

bool IsElementaryStreamFormat(const AVInputFormat* format)
{
    return NameIs(format, {"mpegts", "mpeg", "aac", "loas", "mp3", "ac3", "eac3", "dts"});
}

bool HasProResVideo(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_id == AV_CODEC_ID_PRORES)
            return true;
    return false;
}

} // namespace

bool IsFormatOfKind(ContainerKind kind, const AVInputFormat* format)
{
    switch (kind) {
    case ContainerKind::MP4:
        // Before the header is read MP4 and ProRes both accept QuickTime; IsFileOfKind separates
        // them.
        return IsQuickTimeFamily(format) || NameIs(format, {"matroska,webm"});
    case ContainerKind::ProRes:
        return IsQuickTimeFamily(format);
    case ContainerKind::MXF:
        return NameIs(format, {"mxf"});
    case ContainerKind::WAV:
        return NameIs(format, {"wav", "w64"});
    case ContainerKind::AVI:
        return NameIs(format, {"avi"});
    case ContainerKind::ASF:
        return NameIs(format, {"asf", "asf_o"});
    case ContainerKind::MPEG2:
        // Transport and program streams, and the raw elementary streams they carry.
        return IsElementaryStreamFormat(format)
            || NameIs(format, {"mpegvideo", "h264", "hevc", "m4v", "vc1", "cavsvideo"});
    }
    return false;
}

bool IsFileOfKind(ContainerKind kind, const AVFormatContext* context)
{
    switch (kind) {
    case ContainerKind::MP4:
        // Matroska stores AAC as MP4 does (access units and an AudioSpecificConfig), so this
        // library serves it too.
        return (IsQuickTimeFamily(context) && !HasProResVideo(context)) || NameIs(context, {"matroska,webm"});
    case ContainerKind::ProRes:
        // One ProRes stream anywhere in a QuickTime file moves it from MP4 to this kind, so each
        // such file belongs to exactly one of the two.
        return IsQuickTimeFamily(context) && HasProResVideo(context);
    default:
        // The remaining kinds need nothing beyond the format name.
        return IsFormatOfKind(kind, context->iformat);
    }
}

bool CarriesElementaryStreams(const AVFormatContext* context)
{
    return IsElementaryStreamFormat(context->iformat);
}
