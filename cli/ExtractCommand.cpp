/*
 * Copies one AAC stream out of a container into an ADTS file using the demultiplexer library. Run
 * parses the options, loads the container into a TQVDemuxEx, picks a stream index, and either
 * takes the output name or derives it. It then hands the stream to CopyDemuxedStreamToFile, whose
 * size callback records the bytes written and drives ByteProgress. Each failing copy result has
 * its own message; on success only the output path goes to stdout, while progress is drawn on
 * stderr.
 */
#include "CliCommand.h"
#include "CliSupport.h"

#include "CVDMXMediaTypes.h"
#include "DemuxOutputName.h"
#include "DemuxStreamCopy.h"
#include "FileUtils.h"
#include "QVDemuxEx.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* Name = "extract";
const HelpPage Help{
    .Synopsis = {"FILE [--stream N] [-o OUT] [--folder DIR]"},
    .Description =
        "Writes an AAC stream of a container file as an ADTS stream.",
    .Options = {
        {"--stream", "N", "the stream of that index (see 'framescope-cli streams'); by default the first AAC stream"},
        {"-o", "OUT", "the output file (replaced when it exists)"},
        {"--folder", "DIR", "folder for the output file; the name is the container's name followed by _0000.aac, "
                            "or the first such number that is free (default: the current folder)"},
    },
    .Examples = {
        {"Write the first AAC stream of a transport stream as ADTS:", "framescope-cli extract broadcast.ts -o audio.aac"},
    },
};

// Bytes written so far, redrawn at most a few times a second and only on a terminal.
class ByteProgress {
public:
    // Progress is drawn only when stderr is a terminal, so redirected stderr gets no
    // carriage-return lines.
    ByteProgress() : tty_(::isatty(STDERR_FILENO) == 1) {}
    ~ByteProgress()
    {
        // Overwrites the progress line with 40 spaces and returns the cursor to the line start,
        // but only if something was drawn.
        if (tty_ && drawn_)
            std::fprintf(stderr, "\r%40s\r", "");
    }
    void Update(int64_t bytes)
    {
        const auto now = std::chrono::steady_clock::now();
        // The first update always draws; any later update within 200 ms of the last drawing is
        // dropped.
        if (!tty_ || (drawn_ && now - last_ < std::chrono::milliseconds(200)))
            return;
        last_ = now;
        drawn_ = true;
        std::fprintf(stderr, "\rExtracting: %lld bytes", static_cast<long long>(bytes));
        std::fflush(stderr);
    }

private:
    bool tty_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_ {};
};

int Run(int argc, char** argv)
{
    std::string file, output, folder;
    std::optional<int64_t> stream;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Checked before argv[++i] is taken, so an option given last fails instead of reading past
        // argv.
        const bool hasValue = i + 1 < argc;
        if (arg == "--stream") {
            // The index is parsed with ParseOffset; a missing or unparsable value fails.
            if (!hasValue || !(stream = cli::ParseOffset(argv[++i])))
                return cli::Fail(Name, "--stream needs a stream index");
        } else if (arg == "-o") {
            if (!hasValue)
                return cli::Fail(Name, "-o needs a file name");
            output = argv[++i];
        } else if (arg == "--folder") {
            if (!hasValue)
                return cli::Fail(Name, "--folder needs a folder");
            folder = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return cli::Fail(Name, "unknown option '" + arg + "'");
        } else if (file.empty()) {
            file = arg;
        } else {
            return cli::Fail(Name, "only one file can be extracted from");
        }
    }
    if (file.empty())
        return cli::Fail(Name, "no file given (see --help)");
    if (!output.empty() && !folder.empty())
        return cli::Fail(Name, "-o and --folder exclude each other");
    std::string message;
    if (!cli::CheckInputFile(file, message))
        return cli::Fail(Name, message);
    if (!folder.empty()) {
        if (!DirectoryExists(folder))
            return cli::Fail(Name, "folder '" + folder + "' does not exist");
        // A trailing '/' is added before the folder is passed to GetFreeOutputFileName.
        if (folder.back() != '/')
            folder += '/';
    }

    TQVDemuxEx demux;
    if (!demux.LoadFile(file))
        return cli::Fail(Name, "'" + file + "' is no container that a demultiplexer library accepts");
    int32_t count = 0;
    if (!demux.GetStreamsCount(count) || count <= 0)
        return cli::Fail(Name, "no streams found in '" + file + "'");
    int32_t index = -1, mediaType = 0;
    // Streams whose media type cannot be read are skipped. With --stream, the index equal to N is
    // taken whatever its type, and the type is checked below so the message can name it; without
    // --stream, the first stream in the AAC category is taken.
    for (int32_t i = 0; i < count; ++i) {
        int32_t programID = 0, type = 0, streamID = 0;
        if (!demux.GetStreamMediaType(i, programID, type, streamID))
            continue;
        const bool wanted = stream ? *stream == i : IsMediaTypeInCategory(CVDMXMediaTypes::MTC_AAC, type);
        if (wanted) {
            index = i;
            mediaType = type;
            break;
        }
    }
    // A requested index that is out of range and one whose type could not be read both end here.
    if (stream && index < 0)
        return cli::Fail(Name, "'" + file + "' has no stream " + std::to_string(*stream) + " (it has "
                                   + std::to_string(count) + ")");
    if (index < 0)
        return cli::Fail(Name, "'" + file + "' holds no AAC stream");
    if (!IsMediaTypeInCategory(CVDMXMediaTypes::MTC_AAC, mediaType))
        return cli::Fail(Name, "stream " + std::to_string(index) + " of '" + file + "' is " + GetMediaTypeName(mediaType)
                                   + ", not AAC");
    // MT_AAC_Other is in the AAC category, but it is refused before any file is created.
    if (mediaType == CVDMXMediaTypes::MT_AAC_Other)
        return cli::Fail(Name, "stream " + std::to_string(index)
                                   + " is AAC that ADTS cannot carry (an object type other than Main, LC, SSR or LTP,"
                                     " or no decoder configuration)");
    if (output.empty())
        output = GetFreeOutputFileName(file, folder, mediaType);
    std::error_code ec;
    // With the error_code overload a missing output gives false instead of throwing, so a new
    // output file passes, while an output that is the input itself is refused before the copy
    // writes to it.
    if (std::filesystem::equivalent(file, output, ec))
        return cli::Fail(Name, "the output '" + output + "' is the input file");

    int64_t written = 0;
    int error = 0;
    ByteProgress progress;
    // The callback stores each reported size so a failure message can say how far the copy got; it
    // returns true every time.
    const TDemuxCopyResult result = CopyDemuxedStreamToFile(demux, index, output, [&](int64_t size) {
        written = size;
        progress.Update(size);
        return true;
    }, error);
    if (result == TDemuxCopyResult::CannotAllocate)
        return cli::Fail(Name, "not enough memory for the transfer buffer");
    // The strerror text is appended only when the copy set a nonzero error code.
    const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : std::string();
    if (result == TDemuxCopyResult::CannotCreate)
        return cli::Fail(Name, "cannot create '" + output + "'" + reason);
    if (result == TDemuxCopyResult::CannotWrite)
        return cli::Fail(Name, "cannot write '" + output + "'" + reason);
    // When nothing was delivered, the empty output is deleted before failing; when some bytes were
    // delivered, the partial file is kept and the message calls it incomplete.
    if (result == TDemuxCopyResult::DeliveryFailed && written == 0) {
        std::remove(output.c_str());
        return cli::Fail(Name, "stream " + std::to_string(index) + " yields no ADTS: AAC that ADTS cannot carry (such as"
                                   " AAC-LD or AAC-ELD) or a stream the demultiplexer cannot read");
    }
    if (result == TDemuxCopyResult::DeliveryFailed)
        return cli::Fail(Name, "the demultiplexer failed on stream " + std::to_string(index) + " after "
                                   + std::to_string(written) + " bytes; '" + output + "' is incomplete");
    // stdout carries only the output path; progress went to stderr.
    std::printf("%s\n", output.c_str());
    return 0;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(extract, Name, "write an AAC stream of a container file as ADTS", Run, Help);
