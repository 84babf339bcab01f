/*
 * Prints what the start of an AAC stream reveals and, with --units, the access units its input
 * side cuts the file into. Run reads up to 1 MiB, or with --units the whole file up to 2 GiB. It
 * checks for an ADIF header itself first; otherwise it opens a decoder stream in header-detection
 * mode, feeds it the first bytes and reads back the format record. The decoder's messages arrive
 * through the two printf-like callbacks that lookup hands out, and each callback keeps only the
 * latest message in info_text or error_text. header_kind and header_offset read the kind and
 * offset from that text, and list_units runs an AccessUnitSplitter over the buffer from a chosen
 * base.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AdifStart.h"
#include "CliCommand.h"
#include "CliSupport.h"
#include "FileUtils.h"
#include "input/AccessUnitSplitter.h"
#include "input/CAACBaseReporter.h"
#include "input/DecodingState.h"
#include "meliora.h"
#include "syntax/CAACDecoder.h"

namespace {

constexpr const char* Name = "detect";
// Header detection sees at most this much of the file start, 1 MiB.
constexpr int64_t kDetectBytes = 1 << 20;
// This is 2^31 bytes, the 2 GiB limit for a file whose units are listed; with --units it is also
// the read limit, so the whole file is read.
constexpr int64_t kMaxUnitsFile = int64_t{1} << 31;

// Holds the last text from the information callback; each message replaces the one before, and Run
// reads the text after feed_bytes.
std::string info_text;
std::string error_text;

// Formats into a 512-byte buffer, so a longer message is cut to 511 characters; it always returns
// 0.
int capture_info(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    info_text = text;
    return 0;
}

int capture_error(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error_text = text;
    return 0;
}

// Resolver passed to open_AACin_Audio_stream_ex: it maps the two callback names to the capture
// functions and any other name to nullptr.
void* lookup(const char* name)
{
    if (std::strcmp(name, "inf_printf") == 0) {
        return reinterpret_cast<void*>(&capture_info);
    }
    if (std::strcmp(name, "err_printf") == 0) {
        return reinterpret_cast<void*>(&capture_error);
    }
    return nullptr;
}

const HelpPage help{
    .Synopsis = {"FILE [--units]"},
    .Description =
        "Runs the AAC decoder's header detection on the start of FILE and prints what it found: the header kind "
        "(ADTS, ADIF, LATM), the stream format, object type, sampling rate, channel configuration and the offset "
        "of the first header.",
    .Options = {
        {"--units", "", "then lists the access units the decoder's input side splits the whole file into "
                        "(index,offset,size); raw data blocks of ADIF and raw streams are parsed for their ends, "
                        "but nothing is decoded to audio"},
    },
    .Examples = {
        {"List the access units of a LOAS stream:", "framescope-cli detect stream.loas --units"},
    },
};

// The vector is first sized to the smaller of the file size and limit, then shrunk to the byte
// count actually read, so a short read leaves no zero tail. Returns false only when the file
// cannot be opened.
bool read_file(const std::string& path, int64_t limit, std::vector<uint8_t>& data)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    const int64_t size = GetFileSize(path);
    data.resize(static_cast<size_t>(size < limit ? size : limit));
    file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(file.gcount()));
    return true;
}

// The header kind and offset are those of the library's own information text.
const char* header_kind(const std::string& text)
{
    // rfind at position 0 is a prefix test, so a message starting with LATM or ADTS names that
    // kind; any other text, including an empty one, counts as a bare AudioSpecificConfig.
    if (text.rfind("LATM", 0) == 0) {
        return "LATM";
    }
    if (text.rfind("ADTS", 0) == 0) {
        return "ADTS";
    }
    return "AudioSpecificConfig";
}

long header_offset(const std::string& text)
{
    // Skips the 7 characters of "offset " and reads the decimal number after them: "... offset
    // 128" gives 128, and text without the word gives 0.
    const size_t at = text.find("offset ");
    return at == std::string::npos ? 0 : std::strtol(text.c_str() + at + 7, nullptr, 10);
}

// Raw data blocks are parsed with the configuration detection found (or the decoder's defaults).
struct RawConfig {
    int32_t object_type;
    int32_t sampling_rate;
    int32_t channel_configuration;
};

// The splitter's offsets are relative to base, so base is added back to print file offsets. left
// receives the count of trailing bytes that form no unit; it is reported on stderr without
// failing.
int list_units(const std::vector<uint8_t>& data, int64_t base, int32_t format, const RawConfig* config)
{
    DecodingState state;
    state.stream_format = format;
    CAACDecoder parser(&state);
    AccessUnitSplitter splitter(state, &parser);
    // Without a config the splitter keeps its own defaults for raw data blocks.
    if (config != nullptr) {
        splitter.set_raw_config(config->object_type, config->sampling_rate, config->channel_configuration);
    }
    // A LATM configuration comes with the stream's own sync points; nothing needs handing over.
    int64_t left = 0;
    const int64_t length = static_cast<int64_t>(data.size()) - base;
    const std::vector<AccessUnitSpan> units = splitter.split(data.data() + base, length, left);
    std::printf("index,offset,size\n");
    for (size_t i = 0; i < units.size(); ++i) {
        std::printf("%zu,%lld,%lld\n", i, static_cast<long long>(base + units[i].offset),
                    static_cast<long long>(units[i].size));
    }
    if (left > 0) {
        std::fprintf(stderr, "framescope-cli detect: %lld bytes at the end form no access unit\n",
                     static_cast<long long>(left));
    }
    return 0;
}

int Run(int argc, char** argv)
{
    std::string path;
    bool units = false;
    // The first non-option argument is FILE; any argument starting with '-' other than --units
    // fails, and so does a second file.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--units") {
            units = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return cli::Fail(Name, "unknown option '" + arg + "'");
        } else if (path.empty()) {
            path = arg;
        } else {
            return cli::Fail(Name, "more than one file given");
        }
    }
    if (path.empty()) {
        return cli::Fail(Name, "expected FILE (see --help)");
    }
    std::string message;
    if (!cli::CheckInputFile(path, message)) {
        return cli::Fail(Name, message);
    }
    // Checked before reading, so a file over 2 GiB is refused for --units rather than truncated.
    if (units && GetFileSize(path) > kMaxUnitsFile) {
        return cli::Fail(Name, "'" + path + "' is too large to list its access units (2 GiB at most)");
    }
    std::vector<uint8_t> data;
    // An empty file fails here too, since it gives nothing to detect.
    if (!read_file(path, units ? kMaxUnitsFile : kDetectBytes, data) || data.empty()) {
        return cli::Fail(Name, "cannot read '" + path + "'");
    }

    // Header detection does not know ADIF and may take a false ADTS sync inside its raw data blocks.
    if (const std::optional<cli::AdifStart> adif = cli::ReadAdifStart(data.data(), data.size())) {
        std::printf("header: ADIF\n");
        std::printf("message: ADIF header of %lld bytes (header detection is not run on ADIF)\n",
                    static_cast<long long>(adif->header_bytes));
        std::printf("format: %d\n", STREAM_FORMAT_ADIF);
        std::printf("object_type: %d (%s)\n", adif->object_type, audio_object_type_name(adif->object_type));
        std::printf("sampling_rate: %d\n", adif->sampling_rate);
        std::printf("channel_configuration: 0\n");
        std::printf("channels: %d\n", adif->channels);
        std::printf("offset: 0\n");
        std::printf("returned: 0\n");
        // The ADIF header supplies the configuration for the raw data blocks, with channel
        // configuration 0 as printed above.
        const RawConfig config{adif->object_type, adif->sampling_rate, 0};
        return units ? list_units(data, 0, STREAM_FORMAT_ADIF, &config) : 0;
    }

    AACin_Audio_stream* stream = open_AACin_Audio_stream_ex(&lookup, nullptr, nullptr);
    if (stream == nullptr) {
        return cli::Fail(Name, "cannot create a decoder stream");
    }
    // Puts the stream into header-detection mode before any bytes are fed.
    stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
    // With --units the buffer may hold up to 2 GiB, but detection is still fed at most 1 MiB.
    const uint32_t detect_length = static_cast<uint32_t>(data.size() < kDetectBytes ? data.size() : kDetectBytes);
    const uint32_t returned = stream->feed_bytes(stream, data.data(), detect_length);
    // A return of 0 means detection found nothing; without --units this is an error that carries
    // the decoder's last error text, or "no header found" when there is none.
    if (returned == 0) {
        stream->release(stream);
        if (!units) {
            return cli::Fail(Name, error_text.empty() ? "no header found" : error_text);
        }
        // ADIF and raw streams carry no header that detection knows; the input side still splits them.
        std::printf("header: none\nmessage: %s\nreturned: 0\n", error_text.c_str());
        return list_units(data, 0, STREAM_FORMAT_UNKNOWN, nullptr);
    }
    AudioFormatRecord* format = nullptr;
    // The control call fills in the pointer to the format record.
    stream->control(stream, 0, CTRL_GET_FORMAT, &format, MELIORA_AUDIO_FORMAT_SIZE);
    const std::string kind = header_kind(info_text);
    // Only LATM is passed on as a stream format; ADTS and AudioSpecificConfig leave the splitter's
    // format unknown.
    const int32_t stream_format = kind == "LATM" ? STREAM_FORMAT_LATM : STREAM_FORMAT_UNKNOWN;
    // The record's profile is the object type minus one, as in ADTS, so profile 1 prints object
    // type 2.
    const int object_type = format->profile + 1;
    std::printf("header: %s\n", kind.c_str());
    std::printf("message: %s\n", info_text.c_str());
    std::printf("format: %d\n", stream_format);
    std::printf("object_type: %d (%s)\n", object_type, audio_object_type_name(object_type));
    std::printf("sampling_rate: %d\n", format->sampling_rate);
    std::printf("channel_configuration: %d\n", format->channel_configuration);
    std::printf("offset: %ld\n", header_offset(info_text));
    std::printf("returned: %u\n", returned);
    int status = 0;
    if (units) {
        // A bare AudioSpecificConfig is not part of the stream's access units.
        const int64_t base = kind == "AudioSpecificConfig" ? returned : 0;
        const RawConfig config{object_type, format->sampling_rate, format->channel_configuration};
        status = list_units(data, base, stream_format, &config);
    }
    // The stream is released here after listing, or after printing alone when --units is absent.
    stream->release(stream);
    return status;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(detect, "detect", "detect an AAC stream's header with the decoder; list its access units", Run,
                       help);
