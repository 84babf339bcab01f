/*
 * Maps the ADTS frames of a file on a TAACMapperThread and prints them as text, CSV or JSON,
 * followed by their statistics. RunFrames starts the mapper and blocks in WaitForMapper until the
 * mapper terminates. Before printing anything, it requires that the mapper finished the file and
 * that AnalyzeFrames succeeds. Rows are fetched by index with GetMapRecord and printed by
 * PrintRow, and PrintStatistics ends the output. For JSON the two together build one object, and
 * RunFrames writes the opening brace and the brackets of the frames array.
 */
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "AACMapper.h"
#include "CliCommand.h"
#include "CliSupport.h"

namespace {

constexpr const char* Name = "frames";

enum class Format { Text, Csv, Json };

const HelpPage Help{
    .Synopsis = {"FILE [--csv|--json] [--stats]"},
    .Description =
        "Maps every ADTS frame of FILE and prints one row per frame (index, offset, frame_length, profile, "
        "sampling_frequency_index, channel_configuration), then the stream statistics.",
    .Options = {
        {"--csv", "", "rows as CSV with a header line"},
        {"--json", "", "one JSON object with \"frames\" and \"statistics\""},
        {"--stats", "", "print only the statistics"},
    },
    .Examples = {
        {"Print the frames of a stream as CSV:", "framescope-cli frames stream.aac --csv > frames.csv"},
    },
};

// first matters only for JSON: each row but the first is preceded by a comma, so the array never
// ends in a trailing comma, and each row starts on a new line indented four spaces.
void PrintRow(Format format, int64_t index, const TAACMap& r, bool first)
{
    const std::string offset = cli::FormatOffset(r.Offset);
    switch (format) {
    case Format::Text:
        // These column widths match the heading printed in RunFrames.
        std::printf("%10lld  %s  %6d  %7d  %24d  %21d\n", static_cast<long long>(index), offset.c_str(), r.FrameLength,
                    r.Profile, r.SamplingFreqIdx, r.ChannelConf);
        break;
    case Format::Csv:
        std::printf("%lld,%s,%d,%d,%d,%d\n", static_cast<long long>(index), offset.c_str(), r.FrameLength, r.Profile,
                    r.SamplingFreqIdx, r.ChannelConf);
        break;
    case Format::Json:
        std::printf("%s\n    {\"index\": %lld, \"offset\": \"%s\", \"frame_length\": %d, \"profile\": %d, "
                    "\"sampling_frequency_index\": %d, \"channel_configuration\": %d}",
                    first ? "" : ",", static_cast<long long>(index), offset.c_str(), r.FrameLength, r.Profile,
                    r.SamplingFreqIdx, r.ChannelConf);
        break;
    }
}

void PrintStatistics(Format format, const TFrameAnalysis& a)
{
    // For JSON this writes the last member and closes the object opened in RunFrames.
    if (format == Format::Json) {
        std::printf("  \"statistics\": {\"AvgFrameSize\": %d, \"MaxFrameSize\": %d, \"MinFrameSize\": %d, "
                    "\"AvgBitRate\": %.3f, \"MaxBitRate\": %.3f, \"MinBitRate\": %.3f, \"TotalDuration\": %.6f, "
                    "\"TotalFrameSize\": %lld, \"TotalFrameCount\": %d}\n}\n",
                    a.AvgFrameSize, a.MaxFrameSize, a.MinFrameSize, a.AvgBitRate, a.MaxBitRate, a.MinBitRate,
                    a.TotalDuration, static_cast<long long>(a.TotalFrameSize), a.TotalFrameCount);
        return;
    }
    std::printf("AvgFrameSize: %d\nMaxFrameSize: %d\nMinFrameSize: %d\nAvgBitRate: %.3f\nMaxBitRate: %.3f\n"
                "MinBitRate: %.3f\nTotalDuration: %.6f\nTotalFrameSize: %lld\nTotalFrameCount: %d\n",
                a.AvgFrameSize, a.MaxFrameSize, a.MinFrameSize, a.AvgBitRate, a.MaxBitRate, a.MinBitRate,
                a.TotalDuration, static_cast<long long>(a.TotalFrameSize), a.TotalFrameCount);
}

// Waits for the worker, showing how far it has got.
void WaitForMapper(TAACMapperThread& mapper)
{
    cli::Progress progress("Mapping frames");
    // Polls every 50 ms and shows StartPosition as a share of EndPosition, e.g. 512 of 2048 bytes
    // shows 25. No update is made while the end is 0, which also avoids dividing by zero.
    while (!mapper.Terminated()) {
        const int64_t end = mapper.EndPosition();
        if (end > 0)
            progress.Update(int(mapper.StartPosition() * 100 / end));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Joins the worker once it reports that it has terminated.
    mapper.WaitFor();
    progress.Done();
}

int RunFrames(int argc, char** argv)
{
    Format format = Format::Text;
    bool statsOnly = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Format flags may repeat and the last one wins; --stats combines with any of them.
        if (arg == "--csv")
            format = Format::Csv;
        else if (arg == "--json")
            format = Format::Json;
        else if (arg == "--stats")
            statsOnly = true;
        else if (arg.starts_with("-") || !file.empty())
            return cli::Fail(Name, "unexpected argument '" + std::string(arg) + "' (see --help)");
        else
            file = arg;
    }
    if (file.empty())
        return cli::Fail(Name, "expected FILE (see --help)");
    std::string message;
    if (!cli::CheckInputFile(file, message))
        return cli::Fail(Name, message);

    TAACMapperThread mapper;
    if (!mapper.SetAACMapperFile(file, 0, 0))
        return cli::Fail(Name, "cannot map '" + file + "'");
    WaitForMapper(mapper);
    // A mapper that terminated before the end of the file fails the command instead of printing a
    // partial map.
    if (!mapper.Finished())
        return cli::Fail(Name, "mapping '" + file + "' stopped before the end of the file");
    TFrameAnalysis analysis{};
    // Analysis runs before any output, so a file without frames prints nothing to stdout.
    if (!mapper.AnalyzeFrames(analysis))
        return cli::Fail(Name, "no ADTS frames found in '" + file + "'");

    if (format == Format::Json)
        std::printf("{\n");
    if (!statsOnly) {
        if (format == Format::Csv)
            std::printf("index,offset,frame_length,profile,sampling_frequency_index,channel_configuration\n");
        else if (format == Format::Text)
            std::printf("%10s  %-18s  %6s  %7s  %24s  %21s\n", "index", "offset", "length", "profile",
                        "sampling_frequency_index", "channel_configuration");
        else
            std::printf("  \"frames\": [");
        const int64_t count = mapper.MapCount();
        TAACMap record{};
        // The loop stops early at the first record that cannot be fetched.
        for (int64_t i = 0; i < count && mapper.GetMapRecord(i, record); ++i)
            PrintRow(format, i, record, i == 0);
        // Text and CSV rows end in a newline, so the extra one leaves a blank line before the
        // statistics; JSON rows do not, so the newline comes before the closing bracket.
        if (format == Format::Json)
            std::printf("\n  ],\n");
        else
            std::printf("\n");
    }
    PrintStatistics(format, analysis);
    return 0;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(frames, "frames", "list the ADTS frames of a file and their statistics", RunFrames, Help);
