/*
 * Gives each libavformat stream a CVDMX media type code. AAC is judged by the container and by the
 * stream's AudioSpecificConfig, codecs whose descriptor name starts with pcm_ by the input format,
 * and every other codec by a linear search of a fixed table. Codecs found nowhere give MT_Unknown.
 * The AAC and PCM checks come before the table, so their outcome wins over any table entry for the
 * same codec.
 */
#include "MediaTypeMap.h"

#include "AudioConfig.h"
#include "ContainerKind.h"

#include "CVDMXMediaTypes.h"

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavformat/avformat.h>
}

#include <cstring>

using namespace CVDMXMediaTypes;

namespace {

struct CodecMediaType {
    AVCodecID Codec;
    int32_t MediaType;
};

// Several codec ids share one type, such as VC1 and WMV3, or the five WMA variants; the first
// matching entry is taken.
const CodecMediaType CodecMediaTypes[] = {
    {AV_CODEC_ID_MPEG1VIDEO, MT_MPEG1Video},
    {AV_CODEC_ID_MPEG2VIDEO, MT_MPEG2Video},
    {AV_CODEC_ID_MPEG4, MT_MPEG4Video},
    {AV_CODEC_ID_H263, MT_H263Video},
    {AV_CODEC_ID_H264, MT_AVCVideo},
    {AV_CODEC_ID_HEVC, MT_HEVCVideo},
    {AV_CODEC_ID_VC1, MT_VC1Video},
    {AV_CODEC_ID_WMV3, MT_VC1Video},
    {AV_CODEC_ID_DVVIDEO, MT_DVVideo},
    {AV_CODEC_ID_JPEG2000, MT_JPEG2000Video},
    {AV_CODEC_ID_DNXHD, MT_VC3Video},
    {AV_CODEC_ID_PRORES, MT_ProResVideo},
    {AV_CODEC_ID_MP1, MT_MPEG1Audio},
    {AV_CODEC_ID_MP2, MT_MPEG1Audio},
    {AV_CODEC_ID_MP3, MT_MPEG1Layer3Audio},
    {AV_CODEC_ID_AAC_LATM, MT_AAC_LATM},
    {AV_CODEC_ID_AC3, MT_DolbyDigitalAudio},
    {AV_CODEC_ID_EAC3, MT_DolbyDigitalPlusAudio},
    {AV_CODEC_ID_AMR_NB, MT_AMRAudio},
    {AV_CODEC_ID_AMR_WB, MT_AMRAudio},
    {AV_CODEC_ID_WMAV1, MT_WMAAudio},
    {AV_CODEC_ID_WMAV2, MT_WMAAudio},
    {AV_CODEC_ID_WMAPRO, MT_WMAAudio},
    {AV_CODEC_ID_WMALOSSLESS, MT_WMAAudio},
    {AV_CODEC_ID_WMAVOICE, MT_WMAAudio},
    {AV_CODEC_ID_DTS, MT_DTSAudio},
    {AV_CODEC_ID_PCM_DVD, MT_DVDLPCMAudio},
    {AV_CODEC_ID_PCM_BLURAY, MT_HDMVLPCMAudio},
    {AV_CODEC_ID_S302M, MT_AES302MAudio},
    {AV_CODEC_ID_DVD_SUBTITLE, MT_DVDSubpicture},
};

// A codec id without a descriptor counts as not PCM and falls through to the table.
bool IsPcm(AVCodecID codec)
{
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec);
    return d && std::strncmp(d->name, "pcm_", 4) == 0;
}

int32_t PcmMediaType(const AVFormatContext* context, const AVStream* stream)
{
    // The libavformat QuickTime/MP4 demuxer's name list contains mov, so every stream from it
    // takes this branch.
    if (std::strstr(context->iformat->name, "mov")) {
        const AVCodecID codec = stream->codecpar->codec_id;
        // "twos" and "sowt" sample descriptions; other QuickTime PCM layouts are told apart.
        return codec == AV_CODEC_ID_PCM_S16BE || codec == AV_CODEC_ID_PCM_S16LE || codec == AV_CODEC_ID_PCM_S8
            ? MT_TWOSLPCMAudio
            : MT_QTPCMAudio;
    }
    // PCM in any other container gets the generic code.
    return MT_PCMAudio;
}

int32_t AacMediaType(const AVFormatContext* context, const AVStream* stream)
{
    // Where CarriesElementaryStreams holds, AAC is reported as ADTS without looking at extradata.
    if (CarriesElementaryStreams(context))
        return MT_AAC_ADTS;
    const AVCodecParameters* par = stream->codecpar;
    // Without extradata there is no AudioSpecificConfig to test against ADTS.
    if (par->extradata_size <= 0)
        return MT_AAC_Other;
    // Raw only when the config parses and ADTS can carry it; a parse failure or an incompatible
    // config both give MT_AAC_Other.
    const auto config = ParseAudioSpecificConfig(par->extradata, static_cast<std::size_t>(par->extradata_size));
    return config && IsAdtsCompatible(*config) ? MT_AAC_Raw : MT_AAC_Other;
}

} // namespace

int32_t MediaTypeOfStream(const AVFormatContext* context, const AVStream* stream)
{
    const AVCodecID codec = stream->codecpar->codec_id;
    if (codec == AV_CODEC_ID_AAC)
        return AacMediaType(context, stream);
    if (IsPcm(codec))
        return PcmMediaType(context, stream);
    for (const auto& m : CodecMediaTypes)
        if (m.Codec == codec)
            return m.MediaType;
    return MT_Unknown;
}
