/*
 * Implements the decode subcommand. It parses the options, reads the input in 1 MiB chunks, loads
 * the meliora library from the program's folder and opens a decoder stream. The stream is
 * configured from an ADIF header or from the library's header detection. Every chunk is then fed
 * through MelioraFeedLoop, whose per-step callback counts frames and appends PCM to the output.
 * For a WAV file, a 44-byte placeholder header is written first and rewritten once the channels,
 * rate and data size are known; raw output gets no header.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdifStart.h"
#include "CliCommand.h"
#include "CliSupport.h"
#include "DynamicLibrary.h"
#include "FileUtils.h"
#include "MelioraFeedLoop.h"
#include "meliora.h"

namespace {

constexpr const char* Name = "decode";
// 65536 bytes, handed to MelioraFeedLoop as its output capacity.
constexpr size_t kOutputCapacity = 2048 * 8 * 4;  // the largest frame: HE-AAC, 8 channels, 32-bit float
// The first 1 MiB chunk also serves ADIF and header detection, so an ADIF header must lie within
// it.
constexpr size_t kChunkBytes = 1 << 20;
// --skip counts are converted to this many ticks per second of audio before they go to the
// decoder.
constexpr double kClockTicks = 27000000.0;

// The sample formats of the command and the library's output format for each.
struct FormatChoice {
    const char* name;
    int32_t library_format;
    int bytes_out;
    uint16_t wav_tag;
};
// library_format goes to settings.output_format unchanged. wav_tag is the WAV format tag: 1 for
// integer PCM, 3 for IEEE float, and 0 marks s8 as having no WAV form. bytes_out is the sample
// size in the output, for example 3 for s24.
constexpr FormatChoice kFormats[] = {
    {"s16", 2, 2, 1}, {"s24", 4, 3, 1}, {"f32", MELIORA_OUTPUT_FLOAT32, 4, 3}, {"u8", 0, 1, 1}, {"s8", 1, 1, 0},
};

struct Options {
    std::string input;
    std::string output;
    const FormatChoice* format = &kFormats[0];
    int channels = 8;
    std::optional<int64_t> skip_samples;  // nullopt: the library's default skip
    bool he = true;
};

const HelpPage Help{
    .Synopsis = {"FILE -o OUT.wav|- [--format s16|s24|f32|u8|s8] [--channels N] [--skip default|none|SAMPLES] "
                 "[--he on|off]"},
    .Description =
        "Decodes an AAC stream (ADTS, ADIF, LATM/LOAS or raw) with the meliora library and writes WAV, or raw "
        "interleaved PCM with '-o -'. Prints one summary line: frames decoded, frames failed, rate, channels and "
        "duration.",
    .Options = {
        {"-o", "OUT.wav|-", "the WAV file to write (replaced when it exists), or - for raw PCM on standard "
                            "output; the summary line then goes to standard error"},
        {"--format", "s16|s24|f32|u8|s8", "sample format (default s16); f32 writes the decoder's own float "
                                          "samples scaled to +-1.0, neither rounded nor clamped; s8 only as raw PCM"},
        {"--channels", "N", "at most N output channels, 1 to 8 (default 8); fewer channels downmix to mono or "
                            "stereo, or drop the last ones"},
        {"--skip", "default|none|SAMPLES", "samples dropped at the start: 'default' (the decoder's delay), "
                                           "'none', or a count at the stream's sampling rate"},
        {"--he", "on|off", "HE-AAC (SBR and parametric stereo) decoding, default on"},
    },
    .Examples = {
        {"Decode a stream to 16-bit WAV:", "framescope-cli decode stream.aac -o stream.wav"},
        {"Write raw 32-bit float PCM through standard output:",
         "framescope-cli decode stream.aac -o - --format f32 > stream.f32"},
    },
};

std::optional<Options> ParseArguments(int argc, char** argv, std::string& error)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as the option's value by advancing i. At the end of argv it
        // sets error and returns nullptr.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "-o" || arg == "--output") {
            const char* v = value();
            if (!v) return std::nullopt;
            options.output = v;
        } else if (arg == "--format") {
            const char* v = value();
            if (!v) return std::nullopt;
            options.format = nullptr;
            // An unknown name leaves format null, which the check below turns into an error.
            for (const FormatChoice& f : kFormats)
                if (std::strcmp(f.name, v) == 0) options.format = &f;
            if (!options.format) {
                error = std::string("unknown format '") + v + "' (s16, s24, f32, u8 or s8)";
                return std::nullopt;
            }
        } else if (arg == "--channels") {
            const char* v = value();
            if (!v) return std::nullopt;
            // ParseOffset is reused here, so hexadecimal such as 0x2 is accepted too.
            const auto n = cli::ParseOffset(v);
            if (!n || *n < 1 || *n > 8) {
                error = std::string("--channels wants a number from 1 to 8, not '") + v + "'";
                return std::nullopt;
            }
            options.channels = static_cast<int>(*n);
        } else if (arg == "--skip") {
            const char* v = value();
            if (!v) return std::nullopt;
            if (std::strcmp(v, "default") == 0) {
                options.skip_samples.reset();
            } else if (std::strcmp(v, "none") == 0) {
                options.skip_samples = 0;
            } else {
                // A count of samples at the stream's rate; 0 behaves like none.
                const auto n = cli::ParseOffset(v);
                if (!n) {
                    error = std::string("--skip wants default, none or a sample count, not '") + v + "'";
                    return std::nullopt;
                }
                options.skip_samples = *n;
            }
        } else if (arg == "--he") {
            const char* v = value();
            if (!v) return std::nullopt;
            if (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0) {
                error = std::string("--he wants on or off, not '") + v + "'";
                return std::nullopt;
            }
            options.he = std::strcmp(v, "on") == 0;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            error = "more than one input file (see --help)";
            return std::nullopt;
        }
    }
    if (options.input.empty()) {
        error = "expected FILE (see --help)";
        return std::nullopt;
    }
    if (options.output.empty()) {
        error = "expected -o OUT.wav or -o - (see --help)";
        return std::nullopt;
    }
    // Checked after the loop, so the order of --format and -o does not matter.
    if (options.format->wav_tag == 0 && options.output != "-") {
        error = "s8 has no WAV form; write it as raw PCM with -o -";
        return std::nullopt;
    }
    return options;
}


void PutLe(uint8_t* at, uint32_t value, int bytes)
{
    // Writes the low byte first: 44100 in 4 bytes gives 44 AC 00 00.
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> WavHeader(const FormatChoice& format, int channels, int rate, uint64_t data_bytes)
{
    // Data sizes above 0xFFFFFFF0 are written as 0xFFFFFFF0 into the header's 32-bit fields.
    const uint32_t data32 = data_bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(data_bytes);
    std::vector<uint8_t> h(44);
    std::memcpy(&h[0], "RIFF", 4);
    PutLe(&h[4], data32 + 36, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe(&h[16], 16, 4);
    PutLe(&h[20], format.wav_tag, 2);
    PutLe(&h[22], static_cast<uint32_t>(channels), 2);
    PutLe(&h[24], static_cast<uint32_t>(rate), 4);
    // For 48000 Hz stereo s16, the byte rate is 48000 * 2 * 2 = 192000 and the block alignment is
    // 4. Bits per sample is 8 * bytes_out, for example 24 for s24.
    PutLe(&h[28], static_cast<uint32_t>(rate * channels * format.bytes_out), 4);
    PutLe(&h[32], static_cast<uint32_t>(channels * format.bytes_out), 2);
    PutLe(&h[34], static_cast<uint32_t>(8 * format.bytes_out), 2);
    std::memcpy(&h[36], "data", 4);
    PutLe(&h[40], data32, 4);
    return h;
}

// The library's entry points, loaded from the program's folder.
struct Meliora {
    DynamicLibrary library;
    AACin_Audio_stream* (*open)(lookup_callback, void*, void*) = nullptr;
};

class StreamHolder {
public:
    explicit StreamHolder(AACin_Audio_stream* stream) : stream_(stream) {}
    // Finishes, then releases, the stream. In RunDecode, holder is declared after meliora, so it
    // is destroyed first and these calls run while the library is still loaded.
    ~StreamHolder()
    {
        if (stream_) {
            stream_->finish(stream_, 0);
            stream_->release(stream_);
        }
    }
    AACin_Audio_stream* get() const { return stream_; }

private:
    AACin_Audio_stream* stream_;
};

struct Totals {
    int64_t decoded = 0;
    int64_t failed = 0;
    uint64_t bytes = 0;
    int rate = 0;
    int channels = 0;
};

int RunDecode(int argc, char** argv)
{
    std::string error;
    const std::optional<Options> parsed = ParseArguments(argc, argv, error);
    if (!parsed) return cli::Fail(Name, error);
    const Options& options = *parsed;

    if (!cli::CheckInputFile(options.input, error)) return cli::Fail(Name, error);
    // The stream is read in pieces, so files of any size decode in bounded memory.
    std::unique_ptr<FILE, int (*)(FILE*)> input(std::fopen(options.input.c_str(), "rb"), std::fclose);
    if (!input) return cli::Fail(Name, "cannot read '" + options.input + "'");
    const int64_t input_size = GetFileSize(options.input);
    std::vector<uint8_t> data(kChunkBytes);
    size_t chunk = std::fread(data.data(), 1, data.size(), input.get());
    // Fails on an unreadable first read; CheckInputFile has already refused empty files.
    if (chunk == 0) return cli::Fail(Name, "cannot read '" + options.input + "'");

    Meliora meliora;
    const std::string library_path = LibraryFolder() + "libcv_meliora.so";
    if (!meliora.library.Load(library_path))
        return cli::Fail(Name, "cannot load the decoder library: " + meliora.library.LastError());
    meliora.open = meliora.library.Function<AACin_Audio_stream* (*)(lookup_callback, void*, void*)>(
        "open_AACin_Audio_stream_ex");
    if (!meliora.open) return cli::Fail(Name, "the decoder library lacks open_AACin_Audio_stream_ex");
    // From here, holder owns the stream on every return below, early or not.
    StreamHolder holder(meliora.open(nullptr, nullptr, nullptr));
    AACin_Audio_stream* stream = holder.get();
    if (!stream) return cli::Fail(Name, "cannot create a decoder stream");

    DecoderSettings settings;
    // Every field not set below keeps all its bytes at 0xFF. start_skip keeps that fill when
    // --skip is default.
    std::memset(&settings, 0xFF, sizeof(settings));
    int detected_rate = 0;
    // The ADIF path neither sends CTRL_DETECT_HEADER nor feeds data before the loop. The stream
    // format, object type and rate come from ReadAdifStart.
    if (const std::optional<cli::AdifStart> adif = cli::ReadAdifStart(data.data(), chunk)) {
        // The decoder's input side reads the ADIF header itself; it needs the header's configuration.
        settings.stream_format = STREAM_FORMAT_ADIF;
        settings.object_type = adif->object_type;
        settings.sampling_rate = adif->sampling_rate;
        settings.channel_configuration = 0;
        detected_rate = adif->sampling_rate;
    } else {
        // Otherwise detection is switched on and the first chunk is fed. A return of 0 from
        // feed_bytes counts as no stream found, and the detected format supplies the rate for
        // --skip.
        stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
        if (stream->feed_bytes(stream, data.data(), static_cast<uint32_t>(chunk)) == 0)
            return cli::Fail(Name, "no AAC stream found in '" + options.input + "'");
        AudioFormatRecord* detected = nullptr;
        stream->control(stream, 0, CTRL_GET_FORMAT, &detected, sizeof(AudioFormatRecord));
        detected_rate = detected ? detected->sampling_rate : 0;
    }
    settings.max_output_channels = options.channels;
    settings.output_format = options.format->library_format;
    settings.he_aac_enable = options.he ? 1 : 0;
    if (options.skip_samples) {
        // Converts samples to ticks: --skip 1024 at 48000 Hz gives 1024 * 27000000 / 48000 =
        // 576000. Without a known rate the skip is 0.
        settings.start_skip = detected_rate > 0
                                  ? static_cast<int32_t>(static_cast<double>(*options.skip_samples) * kClockTicks / detected_rate)
                                  : 0;
    }
    if (stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof(settings)) != 0)
        return cli::Fail(Name, "the decoder refused the stream's configuration");

    const bool to_stdout = options.output == "-";
    // Standard output gets a deleter that does nothing, so stdout is not closed when out goes
    // away.
    std::unique_ptr<FILE, int (*)(FILE*)> out(to_stdout ? stdout : std::fopen(options.output.c_str(), "wb"),
                                              to_stdout ? [](FILE*) { return 0; } : std::fclose);
    if (!out) return cli::Fail(Name, "cannot create '" + options.output + "': " + std::strerror(errno));
    if (!to_stdout) {
        // A header with 1 channel, rate 1 and no data reserves the 44 bytes; the real header
        // replaces it after decoding.
        const std::vector<uint8_t> placeholder = WavHeader(*options.format, 1, 1, 0);
        std::fwrite(placeholder.data(), 1, placeholder.size(), out.get());
    }

    MelioraFeedLoop loop(stream, kOutputCapacity);
    Totals totals;
    bool write_failed = false;
    // Runs once per decoder step. Failed and new frames are counted separately, the rate follows
    // the latest frame and the channel count the latest positive one. PCM is written as it
    // arrives, and the callback returns false once any write falls short.
    const auto on_step = [&](const MelioraFeedStep& step) {
        if (step.failed()) ++totals.failed;
        if (step.new_frame()) {
            ++totals.decoded;
            totals.rate = step.info->sampling_rate;
            if (step.info->channels > 0) totals.channels = step.info->channels;
        }
        if (!step.pcm.empty()) {
            if (std::fwrite(step.pcm.data(), 1, step.pcm.size(), out.get()) != step.pcm.size()) write_failed = true;
            totals.bytes += step.pcm.size();
        }
        return !write_failed;
    };

    cli::Progress progress("decoding");
    int64_t done = 0;
    // Stops at end of file or after a failed write. The percentage is bytes fed over file size, so
    // 512 MiB of 2 GiB gives 25.
    while (chunk > 0 && !write_failed) {
        loop.feed(data.data(), chunk, on_step);
        done += static_cast<int64_t>(chunk);
        if (input_size > 0) progress.Update(static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(input_size)));
        chunk = std::fread(data.data(), 1, data.size(), input.get());
    }
    // A read error is told apart from end of file only here, after the loop.
    if (std::ferror(input.get())) return cli::Fail(Name, "cannot read '" + options.input + "'");
    // The decoder's remaining output is drained only when every write succeeded.
    if (!write_failed) loop.drain(1 << 16, on_step);
    progress.Done();
    if (write_failed) return cli::Fail(Name, "cannot write '" + options.output + "'");

    // The latest frame's rate, or the detected one when no frame decoded.
    const int rate = totals.rate > 0 ? totals.rate : detected_rate;
    if (!to_stdout) {
        // At least 1 channel and 1 Hz, so the header never holds zero there. Seeking back to 0
        // overwrites the placeholder.
        const std::vector<uint8_t> header = WavHeader(*options.format, std::max(totals.channels, 1), std::max(rate, 1), totals.bytes);
        if (std::fseek(out.get(), 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), out.get()) != header.size())
            return cli::Fail(Name, "cannot write '" + options.output + "'");
    }
    const double frame_bytes = static_cast<double>(std::max(totals.channels, 1)) * options.format->bytes_out;
    // Duration is bytes divided by bytes per sample frame, divided by the rate: 1920000 bytes of
    // stereo s16 at 48000 Hz is 1920000 / 4 / 48000 = 10 s.
    const double duration = rate > 0 ? static_cast<double>(totals.bytes) / frame_bytes / rate : 0.0;
    std::fprintf(to_stdout ? stderr : stdout, "%lld frames decoded, %lld frames failed, %d Hz, %d channels, %.3f s\n",
                 static_cast<long long>(totals.decoded), static_cast<long long>(totals.failed), rate, totals.channels,
                 duration);
    // The summary is printed even when nothing decoded; the run then still ends with status 1.
    return totals.decoded > 0 ? 0 : cli::Fail(Name, "no frame could be decoded");
}

} // namespace

// Registers the command during static initialization, before main runs.
FRAMESCOPE_CLI_COMMAND(decode, "decode", "decode an AAC stream to WAV or raw PCM through the meliora library", RunDecode,
                       Help);
