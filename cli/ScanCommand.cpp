/*
 * Implements the scan command. It parses the options, loads the validation engine library and
 * binds its exports, then reads the input in fixed-size pieces and hands each piece to the engine,
 * flagging the piece that reaches the end of the file. Afterwards it copies the frame counters,
 * the first frame's parameters and each report entry with its reason into a ScanResult,
 * uninitializes the engine and prints the result as text or JSON. A piece the engine refuses does
 * not stop the loop; refusals are counted and noted on stderr.
 */
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CliCommand.h"
#include "CliSupport.h"
#include "DynamicLibrary.h"
#include "FileUtils.h"
#include "SharedReadStream.h"
#include "TessalyExports.h"

namespace {

constexpr const char* Name = "scan";
constexpr int64_t kDefaultPiece = 1048576;
constexpr int64_t kLargestPiece = 4 * 1048576; // the engine holds at most 5 MiB of undecoded input

// These defaults apply when the matching option is absent: 1 MiB pieces and text output.
struct Options {
    std::string input;
    int64_t piece = kDefaultPiece;
    bool json = false;
};

const HelpPage Help{
    .Synopsis = {"FILE [--chunk BYTES] [--json]"},
    .Description =
        "Runs the validation engine (libqv_tessaly.so, loaded like the validation plug-in loads it) over an ADTS "
        "stream and prints its raw view: the frame counters, the first frame's parameters and every report entry "
        "(type, frame, param1, offset, and for a corrupted frame the decoder's reason).",
    .Options = {
        {"--chunk", "BYTES", "bytes handed to the engine per call, 1 to " + std::to_string(kLargestPiece) +
                                 " (default " + std::to_string(kDefaultPiece) +
                                 "); the last piece carries the end of the stream"},
        {"--json", "", "one JSON object instead of text"},
    },
    .Examples = {
        {"Feed the engine in 4 KiB pieces and keep its view as JSON:",
         "framescope-cli scan stream.aac --chunk 4096 --json > scan.json"},
    },
};

// Options come in any order, and the first argument not starting with '-' is the FILE; a second
// one is an error. A lone "-" counts as an unknown option. --chunk always consumes the next
// argument, so "--chunk --json" hands "--json" to the count parser instead of switching on JSON.
std::optional<Options> ParseArguments(int argc, char** argv, std::string& error)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--chunk") {
            if (i + 1 >= argc) {
                error = "option --chunk needs a value";
                return std::nullopt;
            }
            const auto n = cli::ParseOffset(argv[++i]);
            // The upper bound also keeps every piece within the int32_t length that Run passes to
            // AddData.
            if (!n || *n < 1 || *n > kLargestPiece) {
                error = "--chunk wants a byte count from 1 to " + std::to_string(kLargestPiece) + ", not '" +
                        argv[i] + "'";
                return std::nullopt;
            }
            options.piece = *n;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            error = "one FILE only";
            return std::nullopt;
        }
    }
    if (options.input.empty()) {
        error = "missing FILE (see --help)";
        return std::nullopt;
    }
    return options;
}

// Inherits the export pointers from TessalyExports and owns the library handle they are resolved
// from. Run keeps the Engine alive until after UninitializeValidator.
struct Engine : TessalyExports {
    DynamicLibrary library;

    bool Load(std::string& error)
    {
        const std::string path = LibraryFolder() + "libqv_tessaly.so";
        if (!library.Load(path)) {
            error = "cannot load the validation engine: " + library.LastError();
            return false;
        }
        // A non-empty result names an export that could not be resolved; an empty one means every
        // lookup succeeded.
        const std::string missing = Bind([this](const char* name) { return library.Symbol(name); }, true);
        if (!missing.empty()) {
            error = "the validation engine " + path + " lacks its export " + missing;
            return false;
        }
        return true;
    }
};

// entries and reasons are filled in parallel, so reasons[i] belongs to entries[i]; entries_count,
// clamped at zero, sizes both. refused_pieces and last_refusal only feed the stderr note.
struct ScanResult {
    int32_t parsed = 0, decoded = 0, entries_count = 0, total_with_errors = 0;
    bool has_initial = false;
    int32_t profile = 0, frequency = 0, channels = 0;
    std::vector<vector_element> entries;
    std::vector<std::string> reasons;
    int64_t refused_pieces = 0;
    int32_t last_refusal = 0;
};

// Text output has no Param2 column; only the JSON form carries it. A reason stays empty when the
// engine gave none for that entry.
void PrintText(const ScanResult& r)
{
    std::printf("parsed: %d\ndecoded: %d\nentries: %d\ntotal_with_errors: %d\n", r.parsed, r.decoded,
                r.entries_count, r.total_with_errors);
    if (r.has_initial)
        std::printf("initial: profile %d, frequency %d, channels %d\n", r.profile, r.frequency, r.channels);
    else
        std::printf("initial: none\n");
    std::printf("type,frame,param1,offset,reason\n");
    for (size_t i = 0; i < r.entries.size(); ++i) {
        const auto& e = r.entries[i];
        std::printf("%d,%d,%d,%s,%s\n", e.ReportType, e.StreamFrameIndex, e.Param1, cli::FormatOffset(e.Offset).c_str(),
                    r.reasons[i].c_str());
    }
}

// Param2 in full (a tag's timestamp has microseconds), with at least one decimal.
std::string FormatParam2(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string out = text;
    // Trailing zeros are trimmed, but the digit right after the point is kept: 2.500000 becomes
    // 2.5 and 3.000000 becomes 3.0.
    while (out.size() > 2 && out.back() == '0' && out[out.size() - 2] != '.')
        out.pop_back();
    return out;
}

// The JSON is written by hand. Only the reason string is escaped; the other fields are numbers or
// formatted by FormatParam2. A comma precedes every entry but the first.
void PrintJson(const ScanResult& r)
{
    std::printf("{\"parsed\":%d,\"decoded\":%d,\"entries_count\":%d,\"total_with_errors\":%d,\"initial\":", r.parsed,
                r.decoded, r.entries_count, r.total_with_errors);
    if (r.has_initial)
        std::printf("{\"profile\":%d,\"frequency\":%d,\"channels\":%d}", r.profile, r.frequency, r.channels);
    else
        std::printf("null");
    std::printf(",\"entries\":[");
    for (size_t i = 0; i < r.entries.size(); ++i) {
        const auto& e = r.entries[i];
        std::printf("%s{\"type\":%d,\"frame\":%d,\"param1\":%d,\"param2\":%s,\"offset\":%" PRId64
                    ",\"reason\":\"%s\"}",
                    i ? "," : "", e.ReportType, e.StreamFrameIndex, e.Param1, FormatParam2(e.Param2).c_str(), e.Offset,
                    cli::JsonEscape(r.reasons[i]).c_str());
    }
    std::printf("]}\n");
}

int Run(int argc, char** argv)
{
    std::string error;
    const auto options = ParseArguments(argc, argv, error);
    if (!options)
        return cli::Fail(Name, error);
    if (!cli::CheckInputFile(options->input, error, true))
        return cli::Fail(Name, error);
    SharedReadStream file(options->input);
    // The size is read once, and the loop compares the running total against it to find the last
    // piece.
    const int64_t size = file.Size();
    if (!file.IsOpen() || size < 0)
        return cli::Fail(Name, "cannot read '" + options->input + "'");

    Engine engine;
    if (!engine.Load(error))
        return cli::Fail(Name, error);
    // Once this succeeds, every path out of Run calls UninitializeValidator, both on a read error
    // and after the reports are copied.
    if (engine.InitializeValidator() != TESSALY_OK)
        return cli::Fail(Name, "the validation engine could not start its decoder");

    ScanResult r;
    std::vector<uint8_t> piece(static_cast<size_t>(options->piece));
    cli::Progress progress("scanning");
    int64_t fed = 0;
    for (;;) {
        const int64_t n = file.Read(piece.data(), piece.size());
        if (n < 0) {
            engine.UninitializeValidator();
            return cli::Fail(Name, "read error in '" + options->input + "'");
        }
        fed += n;
        // Example: with 2.5 MiB and 1 MiB pieces, the third read brings fed to size and carries
        // the end flag. For an empty file, or one that ends before size is reached, the read
        // returns 0 and that pass is the end.
        const bool end = n == 0 || fed >= size;
        // An empty read still reaches the engine, as a null zero-length piece flagged as the end,
        // so the engine always receives an end of stream.
        const int32_t result = n > 0 ? engine.AddData(piece.data(), static_cast<int32_t>(n), end)
                                     : engine.AddData(nullptr, 0, 1);
        if (result != TESSALY_OK) {
            ++r.refused_pieces;
            r.last_refusal = result;
        }
        // Skipped for an empty file, where dividing by size would be a division by zero.
        if (size > 0)
            progress.Update(static_cast<int>(100 * fed / size));
        if (end)
            break;
    }
    progress.Done();

    // Of these getters only GetInitialParameters' result is used; has_initial records whether it
    // returned TESSALY_OK.
    engine.GetParsedFramesCount(&r.parsed);
    engine.GetDecodedFramesCount(&r.decoded);
    engine.GetCorruptedFramesCount(&r.entries_count);
    engine.GetTotalFramesWithErrorsCount(&r.total_with_errors);
    r.has_initial = engine.GetInitialParameters(&r.profile, &r.frequency, &r.channels) == TESSALY_OK;
    // A negative count is treated as zero entries.
    r.entries.resize(static_cast<size_t>(std::max(r.entries_count, 0)));
    r.reasons.resize(r.entries.size());
    for (uint32_t i = 0; i < r.entries.size(); ++i) {
        auto& e = r.entries[i];
        engine.GetCorruptedFramesReport(i, &e.StreamFrameIndex, &e.ReportType, &e.Param1, &e.Param2, &e.Offset);
        // The buffer is zeroed so it holds a terminated string even if the call writes nothing.
        // When the call fails, that entry's reason stays empty.
        char reason[256] = {};
        if (engine.GetCorruptedFrameReason(i, reason, sizeof reason) == TESSALY_OK)
            r.reasons[i] = reason;
    }
    // Called only after every report entry and reason has been copied out, and before printing.
    engine.UninitializeValidator();

    if (r.refused_pieces > 0)
        std::fprintf(stderr, "framescope-cli scan: the engine refused %" PRId64 " piece(s), last with result %d\n",
                     r.refused_pieces, r.last_refusal);
    options->json ? PrintJson(r) : PrintText(r);
    return 0;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(scan, Name, "validation engine's raw view of an ADTS stream: counters and report entries",
                       Run, Help);
