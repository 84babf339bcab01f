/*
 * Implements the streams command. It takes one FILE and an output format switch, loads the file
 * with the demultiplexer, reads each stream's program id, media type and stream id by index, and
 * prints the rows as an aligned table, CSV or JSON. A stream that cannot be read ends the command
 * before anything is printed, so the output holds all rows or none.
 */
#include "CliCommand.h"
#include "CliSupport.h"

#include "CVDMXMediaTypes.h"
#include "QVDemuxEx.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* Name = "streams";

const HelpPage Help{
    .Synopsis = {"FILE [--csv|--json]"},
    .Description =
        "Lists the elementary streams of a container file as the extraction window lists them: index, program id, "
        "stream id, media type code and name. AAC streams (media types 140 to 143) can be extracted with "
        "'framescope-cli extract'.",
    .Options = {
        {"--csv", "", "rows as CSV with a header line"},
        {"--json", "", "one JSON object with the file name and its \"streams\""},
    },
    .Examples = {
        {"List the streams of an MP4 file:", "framescope-cli streams movie.mp4"},
    },
};

// Index is the stream's position in the demultiplexer's list, not an id read from the file.
struct StreamRow {
    int32_t Index, ProgramID, StreamID, MediaType;
};

int Run(int argc, char** argv)
{
    std::string file;
    enum { Table, Csv, Json } format = Table;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // When both --csv and --json are given, the later one wins.
        if (arg == "--csv")
            format = Csv;
        else if (arg == "--json")
            format = Json;
        else if (!arg.empty() && arg[0] == '-')
            return cli::Fail(Name, "unknown option '" + arg + "'");
        else if (file.empty())
            file = arg;
        else
            return cli::Fail(Name, "only one file can be listed");
    }
    if (file.empty())
        return cli::Fail(Name, "no file given (see --help)");
    std::string message;
    if (!cli::CheckInputFile(file, message))
        return cli::Fail(Name, message);

    TQVDemuxEx demux;
    if (!demux.LoadFile(file))
        return cli::Fail(Name, "'" + file + "' is no container that a demultiplexer library accepts");
    int32_t count = 0;
    // A zero or negative count is treated the same as a failed call.
    if (!demux.GetStreamsCount(count) || count <= 0)
        return cli::Fail(Name, "no streams found in '" + file + "'");
    std::vector<StreamRow> rows;
    for (int32_t i = 0; i < count; ++i) {
        StreamRow row {i, 0, 0, 0};
        // The outputs come in the order program id, media type, stream id, which differs from
        // StreamRow's field order.
        if (!demux.GetStreamMediaType(i, row.ProgramID, row.MediaType, row.StreamID))
            return cli::Fail(Name, "cannot read stream " + std::to_string(i) + " of '" + file + "'");
        rows.push_back(row);
    }

    switch (format) {
    case Table:
        // The header widths match the row format below so the columns line up; the name is last
        // and unpadded.
        std::printf("%-6s %-8s %-9s %-5s %s\n", "Index", "Prog ID", "Stream ID", "Type", "Stream Type");
        for (const auto& r : rows)
            std::printf("%-6d %-8d %-9d %-5d %s\n", r.Index, r.ProgramID, r.StreamID, r.MediaType,
                        GetMediaTypeName(r.MediaType).c_str());
        break;
    case Csv:
        std::printf("index,program_id,stream_id,media_type,name\n");
        for (const auto& r : rows)
            std::printf("%d,%d,%d,%d,%s\n", r.Index, r.ProgramID, r.StreamID, r.MediaType,
                        GetMediaTypeName(r.MediaType).c_str());
        break;
    case Json:
        // Only the JSON form adds an "aac" flag, which is true for media types in the AAC
        // category.
        std::printf("{\"file\":\"%s\",\"streams\":[", cli::JsonEscape(file).c_str());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            std::printf("%s{\"index\":%d,\"program_id\":%d,\"stream_id\":%d,\"media_type\":%d,\"name\":\"%s\","
                        "\"aac\":%s}",
                        i ? "," : "", r.Index, r.ProgramID, r.StreamID, r.MediaType,
                        cli::JsonEscape(GetMediaTypeName(r.MediaType)).c_str(),
                        IsMediaTypeInCategory(CVDMXMediaTypes::MTC_AAC, r.MediaType) ? "true" : "false");
        }
        std::printf("]}\n");
        break;
    }
    return 0;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(streams, Name, "list the elementary streams of a container file", Run, Help);
