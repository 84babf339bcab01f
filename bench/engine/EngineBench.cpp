// Validation engine against decoding alone, in one run: the same ADTS file (built to at least the
// requested size by repeating a short stream: an FFmpeg-encoded AAC LC one, and an HE-AAC one given
// with --he-base, whose SBR and PS payloads the engine reads too) is validated through the engine's
// exports in 1 MiB pieces and decoded by the decoder library in the same pieces without the engine.
// Prints both CPU times, the throughput and the engine's overhead as a ratio.
#include "DynamicLibrary.h"
#include "MelioraFeedLoop.h"
#include "meliora.h"
#include "TessalyExports.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One buffer of this size is allocated per read and reused for every piece, so the engine and the
// decoder see identical piece boundaries.
constexpr size_t kPiece = 1 << 20;

// With no arguments the run builds a 1 GiB stream in the current folder, loads the engine from
// there and measures two rounds. An empty he_base skips the HE-AAC comparison.
struct Options {
    uint64_t size = 1ull << 30;
    fs::path work = ".";
    fs::path bin = ".";
    fs::path he_base;
    int rounds = 2;
};

// Process-wide CPU time counts every thread of the process, so work the engine or decoder hands to
// other threads is still measured, and idle waiting is not.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A file already at least size bytes is reused as it is. Otherwise whole copies of base are
// written until size is reached, so the result overshoots by less than one base length: a 3 MB
// base and a 10 MB size give four copies, 12 MB. An empty or unreadable base returns false.
bool Repeat(const fs::path& base, uint64_t size, const fs::path& path)
{
    if (fs::exists(path) && fs::file_size(path) >= size)
        return true;
    std::ifstream in(base, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint64_t written = 0; written < size; written += bytes.size())
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The file name carries the size, so runs at different sizes keep separate streams. ffmpeg runs
// only while the base is missing; it merges two mono sources into one two-channel input.
bool MakeStream(const Options& o, fs::path& path)
{
    path = o.work / ("engine_bench_" + std::to_string(o.size) + ".aac");
    const fs::path base = o.work / "engine_bench_base.aac";
    const std::string encode = "ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=120' -f lavfi -i "
                               "'anoisesrc=d=120:a=0.05' -filter_complex amerge=inputs=2 -c:a aac -b:a 256k -f adts '" +
                               base.string() + "'";
    if (!fs::exists(base) && std::system(encode.c_str()) != 0) {
        std::fprintf(stderr, "engine_bench: ffmpeg could not make the base stream\n");
        return false;
    }
    return Repeat(base, o.size, path);
}

// The end flag is true on the last call, either after the read that reaches the file size or on a
// zero-byte read. A 2.5 MiB file gives calls of 1, 1 and 0.5 MiB, the last marked as the end. A
// size that is a whole number of pieces sends no empty call.
template <typename Each> void ReadInPieces(const fs::path& path, Each each)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> piece(kPiece);
    const uint64_t size = fs::file_size(path);
    uint64_t fed = 0;
    for (;;) {
        const size_t n = std::fread(piece.data(), 1, piece.size(), file);
        fed += n;
        each(piece.data(), n, n == 0 || fed >= size);
        if (n == 0 || fed >= size)
            break;
    }
    std::fclose(file);
}

struct Outcome {
    double seconds;
    int64_t frames;
};

// The library is loaded and bound afresh each round, outside the timed part. A missing library or
// export ends the whole process with status 1.
Outcome Validate(const Options& o, const fs::path& stream)
{
    DynamicLibrary library;
    if (!library.Load((o.bin / "libqv_tessaly.so").string())) {
        std::fprintf(stderr, "engine_bench: %s\n", library.LastError().c_str());
        std::exit(1);
    }
    TessalyExports engine;
    const std::string missing = engine.Bind([&](const char* name) { return library.Symbol(name); }, false);
    if (!missing.empty()) {
        std::fprintf(stderr, "engine_bench: the engine lacks its export %s\n", missing.c_str());
        std::exit(1);
    }
    engine.InitializeValidator();
    const double start = CpuSeconds();
    ReadInPieces(stream, [&](const uint8_t* data, size_t n, bool end) {
        // An empty read still reaches the engine as a null, zero-length piece with the end flag
        // set, so it always learns where the stream ends.
        n > 0 ? engine.AddData(data, static_cast<int32_t>(n), end) : engine.AddData(nullptr, 0, 1);
    });
    const double seconds = CpuSeconds() - start;
    int32_t frames = 0;
    engine.GetDecodedFramesCount(&frames);
    engine.UninitializeValidator();
    return {seconds, frames};
}

// The decoder alone over the same pieces: header detection, initialisation, then the feed loop over
// each piece and the drain at the end.
Outcome DecodeOnly(const fs::path& stream)
{
    AACin_Audio_stream* s = open_AACin_Audio_stream_ex(nullptr, nullptr, nullptr);
    DecoderSettings settings;
    std::memset(&settings, 0xFF, sizeof settings);
    // Only the opening of the stream and header detection happen before the clock starts. Release
    // happens after it stops.
    s->control(s, 0, CTRL_DETECT_HEADER, nullptr, 0);
    MelioraFeedLoop loop(s, 32768);
    bool detected = false;
    int64_t frames = 0;
    const auto count = [&](const MelioraFeedStep& step) {
        if (step.new_frame())
            ++frames;
        return true;
    };
    const double start = CpuSeconds();
    ReadInPieces(stream, [&](const uint8_t* data, size_t n, bool) {
        // Detection and initialisation are retried on each piece until both succeed. Every piece,
        // the detecting one included, is also fed to the loop.
        if (!detected) {
            detected = s->feed_bytes(s, data, static_cast<uint32_t>(n)) != 0 &&
                       s->control(s, 0, CTRL_INIT_DECODER, &settings, sizeof settings) == 0;
        }
        loop.feed(data, n, count);
    });
    // The drain after the last piece counts the frames still held inside the decoder.
    loop.drain(1 << 16, count);
    const double seconds = CpuSeconds() - start;
    s->finish(s, 0);
    s->release(s);
    return {seconds, frames};
}

// Each side keeps its lowest CPU time over the rounds, with the frame count of that run.
// Throughput uses the real file size, which can exceed the requested one. Timings of 1.25 s and
// 1.00 s print a ratio of 1.250 and an overhead of 25.0%.
void Compare(const Options& o, const fs::path& stream)
{
    const double mib = static_cast<double>(fs::file_size(stream)) / (1 << 20);
    Outcome best_validate{1e30, 0}, best_decode{1e30, 0};
    for (int round = 0; round < o.rounds; ++round) {
        const Outcome d = DecodeOnly(stream);
        const Outcome v = Validate(o, stream);
        if (d.seconds < best_decode.seconds)
            best_decode = d;
        if (v.seconds < best_validate.seconds)
            best_validate = v;
    }
    std::printf("stream            %.0f MiB, %s\n", mib, stream.filename().c_str());
    std::printf("decode only       %.2f s CPU  %.1f MiB/s  %lld frames\n", best_decode.seconds,
                mib / best_decode.seconds, static_cast<long long>(best_decode.frames));
    std::printf("validate (engine) %.2f s CPU  %.1f MiB/s  %lld frames\n", best_validate.seconds,
                mib / best_validate.seconds, static_cast<long long>(best_validate.frames));
    std::printf("engine / decode-only CPU time ratio: %.3f (overhead %.1f%%)\n\n",
                best_validate.seconds / best_decode.seconds,
                100.0 * (best_validate.seconds / best_decode.seconds - 1.0));
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    // Options are read as flag and value pairs. A trailing flag without a value is ignored, and an
    // unknown flag skips its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--size")
            o.size = std::strtoull(argv[i + 1], nullptr, 10);
        else if (arg == "--work")
            o.work = argv[i + 1];
        else if (arg == "--bin")
            o.bin = argv[i + 1];
        else if (arg == "--he-base")
            o.he_base = argv[i + 1];
        else if (arg == "--rounds")
            o.rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    fs::path stream;
    if (!MakeStream(o, stream))
        return 1;
    Compare(o, stream);
    // The HE-AAC stream is only repeated from the given file, never encoded, and is measured with
    // the same options after the LC one.
    if (!o.he_base.empty()) {
        const fs::path he = o.work / ("engine_bench_he_" + std::to_string(o.size) + ".aac");
        if (!Repeat(o.he_base, o.size, he)) {
            std::fprintf(stderr, "engine_bench: cannot read %s\n", o.he_base.c_str());
            return 1;
        }
        Compare(o, he);
    }
    return 0;
}
