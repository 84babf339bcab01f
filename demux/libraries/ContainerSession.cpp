/*
 * Opens a file for one container kind and delivers one stream's bytes to a sink. Open probes the
 * format from the content, rejects other kinds, reads the streams and records each stream's
 * program, ID, media type and codec configuration, scanning first packets to spot AAC stored as
 * ADTS frames. Deliver reads the file again through a context of its own, drops other streams,
 * rewraps LATM and raw AAC as ADTS, and hands the bytes to the sink in pieces. It returns 0 on end
 * of file or abort, -1 on failure.
 */
#include "ContainerSession.h"

#include "AdtsFrameWriter.h"
#include "LatmToAdts.h"
#include "MediaTypeMap.h"

#include "CVDMXMediaTypes.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace {

// Delivered bytes are collected into pieces of this size before they go to the sink.
constexpr std::size_t DeliveryPiece = 256 * 1024;

// Runs once per process; only when FRAMESCOPE_DEBUG starts with '1' are the library's warnings
// shown.
void QuietLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* debug = std::getenv("FRAMESCOPE_DEBUG");
        av_log_set_level(debug && *debug == '1' ? AV_LOG_WARNING : AV_LOG_QUIET);
    });
}

// The format is told from the content alone: a file's name says nothing about what it holds.
const AVInputFormat* ProbeFormat(const std::string& fileName)
{
    AVIOContext* io = nullptr;
    // The probe uses an IO context of its own, closed before return; the returned format is a
    // registered libavformat format, not tied to it.
    if (avio_open(&io, fileName.c_str(), AVIO_FLAG_READ) < 0)
        return nullptr;
    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer2(io, &format, "", nullptr, 0, 0) < 0)
        format = nullptr;
    avio_closep(&io);
    return format;
}

AVFormatContext* OpenContext(const std::string& fileName, const AVInputFormat* format, AVIOInterruptCB interrupt)
{
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return nullptr;
    // Set before opening so the open itself can be interrupted too.
    context->interrupt_callback = interrupt;
    if (avformat_open_input(&context, fileName.c_str(), format, nullptr) < 0)
        return nullptr; // avformat_open_input frees the context on failure
    return context;
}

int32_t ProgramOf(const AVFormatContext* context, int streamIndex)
{
    // The first program that lists the stream wins; 0 when no program does, as in containers
    // without programs.
    for (unsigned p = 0; p < context->nb_programs; ++p) {
        const AVProgram* program = context->programs[p];
        for (unsigned i = 0; i < program->nb_stream_indexes; ++i)
            if (static_cast<int>(program->stream_index[i]) == streamIndex)
                return program->program_num;
    }
    return 0;
}

// An ADTS header (sync word, layer 0) whose frame length fits the packet.
bool StartsWithAdtsFrame(const uint8_t* data, int size)
{
    // The mask checks the low sync bits and layer 00 and ignores the MPEG version and CRC-absent
    // bits, so both F1 and F9 pass.
    if (size < 7 || data[0] != 0xFF || (data[1] & 0xF6) != 0xF0)
        return false;
    // The 13-bit length spans three bytes: 80 19 FF in bytes 3 to 5 give 25 * 8 + 7 = 207.
    const int length = ((data[3] & 0x03) << 11) | (data[4] << 3) | (data[5] >> 5);
    return length >= 7 && length <= size;
}

// Some containers (AVI, ASF, WAVE with format tag 0x00FF) store ADTS frames as they are; the
// first packet of each stream tells. candidates: stream index -> whether it stores ADTS frames.
void FindStoredAdtsFrames(AVFormatContext* context, std::map<int, bool>& candidates)
{
    // The scan stops after 2000 packets, when every candidate is decided, or at the end of the
    // file; undecided candidates keep false.
    constexpr int MaxPackets = 2000;
    std::size_t decided = 0;
    std::map<int, bool> seen;
    AVPacket* packet = av_packet_alloc();
    for (int n = 0; n < MaxPackets && decided < candidates.size() && av_read_frame(context, packet) >= 0; ++n) {
        auto c = candidates.find(packet->stream_index);
        // Only the first non-empty packet of a stream decides it.
        if (c != candidates.end() && packet->size > 0 && !seen[c->first]) {
            seen[c->first] = true;
            c->second = StartsWithAdtsFrame(packet->data, packet->size);
            ++decided;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

} // namespace

ContainerSession::ContainerSession(std::string fileName, AVFormatContext* context)
    : fileName_(std::move(fileName)), context_(context)
{
}

ContainerSession::~ContainerSession()
{
    avformat_close_input(&context_);
}

int ContainerSession::InterruptCallback(void* opaque)
{
    // Nonzero asks libavformat to give up the blocking operation, which then returns AVERROR_EXIT.
    return static_cast<ContainerSession*>(opaque)->abort_ ? 1 : 0;
}

std::unique_ptr<ContainerSession> ContainerSession::Open(const std::string& fileName, ContainerKind kind)
{
    QuietLibraryLog();
    const AVInputFormat* format = ProbeFormat(fileName);
    // Files of another kind are turned away before they are opened.
    if (!format || !IsFormatOfKind(kind, format))
        return nullptr;
    // No interrupt callback here, so opening and the stream scan below cannot be aborted.
    AVFormatContext* context = OpenContext(fileName, format, AVIOInterruptCB {nullptr, nullptr});
    if (!context)
        return nullptr;
    // From here the session owns the context, so each early return closes it through the
    // destructor.
    std::unique_ptr<ContainerSession> session(new ContainerSession(fileName, context));
    // Streams of transport and program streams, and the codec of raw streams, are only known
    // once some packets were read.
    if ((context->ctx_flags & AVFMTCTX_NOHEADER) || kind == ContainerKind::MPEG2)
        avformat_find_stream_info(context, nullptr);
    if (!IsFileOfKind(kind, context) || context->nb_streams == 0)
        return nullptr;
    std::vector<int32_t> mediaTypes;
    std::map<int, bool> storedAdts;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        mediaTypes.push_back(MediaTypeOfStream(context, context->streams[i]));
        // AAC streams not already known as ADTS are checked against their first packet.
        if (context->streams[i]->codecpar->codec_id == AV_CODEC_ID_AAC
            && mediaTypes.back() != CVDMXMediaTypes::MT_AAC_ADTS)
            storedAdts[static_cast<int>(i)] = false;
    }
    if (!storedAdts.empty())
        FindStoredAdtsFrames(context, storedAdts);
    for (unsigned i = 0; i < mediaTypes.size(); ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        const auto adts = storedAdts.find(static_cast<int>(i));
        const int32_t mediaType = adts != storedAdts.end() && adts->second ? CVDMXMediaTypes::MT_AAC_ADTS : mediaTypes[i];
        session->streams_.push_back({ProgramOf(context, static_cast<int>(i)), stream->id, mediaType});
        // std::max turns a negative size into an empty copy; the bytes are kept for Deliver to
        // parse.
        session->configs_.emplace_back(par->extradata, par->extradata + std::max(par->extradata_size, 0));
    }
    return session;
}

int32_t ContainerSession::Deliver(int32_t index, const Sink& sink)
{
    // An index outside the streams found by Open is a failure.
    if (index < 0 || index >= static_cast<int32_t>(streams_.size()))
        return -1;
    const int32_t mediaType = streams_[static_cast<std::size_t>(index)].MediaType;
    std::optional<LatmToAdts> latm;
    if (mediaType == CVDMXMediaTypes::MT_AAC_LATM)
        latm.emplace();
    std::optional<AdtsFrameWriter> adts;
    if (mediaType == CVDMXMediaTypes::MT_AAC_Raw) {
        const auto& asc = configs_[static_cast<std::size_t>(index)];
        // When the configuration does not parse, the packets go out unchanged.
        if (auto config = ParseAudioSpecificConfig(asc.data(), asc.size()))
            adts.emplace(*config);
    }
    const bool aacWithoutConfig = mediaType == CVDMXMediaTypes::MT_AAC_Other;

    // Every delivery reads the file from its start through a context of its own.
    AVFormatContext* context = OpenContext(fileName_, context_->iformat, AVIOInterruptCB {&InterruptCallback, this});
    if (!context)
        return abort_ ? 0 : -1;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (static_cast<int32_t>(i) != index)
            context->streams[i]->discard = AVDISCARD_ALL;

    AVPacket* packet = av_packet_alloc();
    std::vector<uint8_t> out;
    out.reserve(DeliveryPiece + 65536);
    int32_t result = 0;
    bool sinkFailed = false;
    // After the sink refuses once it is never called again, and the pending bytes are dropped
    // either way.
    auto flush = [&] {
        if (!out.empty() && !sinkFailed && sink(out.data(), static_cast<int32_t>(out.size())) != 0) {
            sinkFailed = true;
            result = -1;
        }
        out.clear();
    };
    while (result == 0 && !abort_) {
        const int read = av_read_frame(context, packet);
        if (read < 0) {
            // End of file and an interrupt end the loop normally; any other read error is a
            // failure.
            if (read != AVERROR_EOF && !abort_ && read != AVERROR_EXIT)
                result = -1;
            break;
        }
        if (packet->stream_index == index && packet->size > 0) {
            if (latm) {
                if (!latm->Append(packet->data, static_cast<std::size_t>(packet->size), out))
                    result = -1; // a layout or configuration ADTS cannot carry
            } else if (adts) {
                if (!adts->Append(packet->data, static_cast<std::size_t>(packet->size), out))
                    result = -1;
            } else if (aacWithoutConfig && !StartsWithAdtsFrame(packet->data, packet->size)) {
                result = -1; // raw access units without a configuration: no ADTS header can be built
            } else {
                out.insert(out.end(), packet->data, packet->data + packet->size);
            }
            // Bytes are handed over once a piece of 256 KiB has collected, so one packet may push
            // a piece past that size.
            if (out.size() >= DeliveryPiece)
                flush();
        }
        av_packet_unref(packet);
    }
    // After an abort the pending bytes are not delivered.
    if (!abort_)
        flush(); // what was read before an error is delivered too
    av_packet_free(&packet);
    avformat_close_input(&context);
    // An abort turns any failure into 0, so the caller sees only end or abort.
    return abort_ && result != 0 ? 0 : result;
}
