#include <cstdio>
#include <string>

#include "AACUtils.h"
#include "AdtsFieldTree.h"
#include "CliCommand.h"
#include "CliSupport.h"
#include "FileUtils.h"
#include "SharedReadStream.h"

namespace {

constexpr const char* Name = "header";
constexpr int32_t HeaderBytes = 9; // header with CRC

const HelpPage Help{
    .Synopsis = {"FILE OFFSET"},
    .Description =
        "Prints the header fields of the ADTS frame at OFFSET (decimal or 0x-hexadecimal), one tree node per line, "
        "indented by depth.",
    .Examples = {
        {"Print the header of the frame at byte 0x1F4:", "framescope-cli header stream.aac 0x1F4"},
    },
};

int RunHeader(int argc, char** argv)
{
    if (argc != 3)
        return cli::Fail(Name, "expected FILE and OFFSET (see --help)");
    const std::string file = argv[1];
    std::string message;
    if (!cli::CheckInputFile(file, message))
        return cli::Fail(Name, message);
    const auto offset = cli::ParseOffset(argv[2]);
    if (!offset)
        return cli::Fail(Name, std::string("invalid offset '") + argv[2] + "'");

    SharedReadStream stream;
    if (!stream.Open(file))
        return cli::Fail(Name, "cannot open '" + file + "'");
    const int64_t size = stream.Size();
    if (*offset >= size)
        return cli::Fail(Name, "offset " + cli::FormatOffset(*offset) + " is beyond the end of the file (" +
                                   std::to_string(size) + " bytes)");
    uint8_t bytes[HeaderBytes] = {};
    const int64_t read = stream.ReadAt(*offset, bytes, sizeof(bytes));
    Tadts_frame frame{};
    if (read < 0 || !parse_adts_frame(bytes, int32_t(read), frame))
        return cli::Fail(Name, "no complete ADTS header at " + cli::FormatOffset(*offset));
    if (frame.adts_fixed_header.syncword != 0xFFF)
        return cli::Fail(Name, "no ADTS sync word at " + cli::FormatOffset(*offset));

    for (const TAdtsFieldLine& line : FlattenAdtsFieldTree(BuildAdtsFieldTree(frame)))
        std::printf("%*s%s\n", line.Depth * 2, "", line.Text.c_str());
    return 0;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(header, "header", "print the header field tree of the frame at an offset", RunHeader, Help);
