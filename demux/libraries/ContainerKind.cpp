#include "ContainerKind.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

bool NameIs(const AVFormatContext* context, std::initializer_list<std::string_view> names)
{
    const std::string_view name = context->iformat->name;
    for (auto n : names)
        if (name == n)
            return true;
    return false;
}

bool IsQuickTimeFamily(const AVFormatContext* context)
{
    return std::strstr(context->iformat->name, "mov") != nullptr;
}

bool HasProResVideo(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_id == AV_CODEC_ID_PRORES)
            return true;
    return false;
}

} // namespace

bool IsFileOfKind(ContainerKind kind, const AVFormatContext* context)
{
    switch (kind) {
    case ContainerKind::MP4:
        // Matroska stores AAC as MP4 does (access units and an AudioSpecificConfig), so this
        // library serves it too.
        return (IsQuickTimeFamily(context) && !HasProResVideo(context)) || NameIs(context, {"matroska,webm"});
    case ContainerKind::ProRes:
        return IsQuickTimeFamily(context) && HasProResVideo(context);
    case ContainerKind::MXF:
        return NameIs(context, {"mxf"});
    case ContainerKind::WAV:
        return NameIs(context, {"wav", "w64"});
    case ContainerKind::AVI:
        return NameIs(context, {"avi"});
    case ContainerKind::ASF:
        return NameIs(context, {"asf", "asf_o"});
    case ContainerKind::MPEG2:
        // Transport and program streams, and the raw elementary streams they carry.
        return CarriesElementaryStreams(context)
            || NameIs(context, {"mpegvideo", "h264", "hevc", "m4v", "vc1", "cavsvideo"});
    }
    return false;
}

bool CarriesElementaryStreams(const AVFormatContext* context)
{
    return NameIs(context, {"mpegts", "mpeg", "aac", "loas", "mp3", "ac3", "eac3", "dts"});
}
