/*
 * Implements the probe command. It requires exactly one FILE that passes the input checks and
 * opens as a SharedReadStream, then runs each format probe in a fixed order and prints one yes/no
 * line per probe. Probes that take a path open the file on their own, while the others read
 * through the one opened stream.
 */
#include <cstdio>
#include <string>

#include "AACUtils.h"
#include "CliCommand.h"
#include "CliSupport.h"
#include "MediaUtils.h"
#include "SharedReadStream.h"

namespace {

constexpr const char* Name = "probe";

// The detail is appended in parentheses only for a yes answer with a non-empty detail; for example
// ("IsTS", true, "packet size 188, offset 0") prints "IsTS: yes (packet size 188, offset 0)". The
// concatenated temporary lives to the end of the full expression, so its c_str() stays valid
// inside printf.
void PrintAnswer(const char* probe, bool yes, const std::string& detail = {})
{
    std::printf("%s: %s%s\n", probe, yes ? "yes" : "no", yes && !detail.empty() ? (" (" + detail + ")").c_str() : "");
}

const HelpPage Help{
    .Synopsis = {"FILE"},
    .Description =
        "Runs every container, video and ADTS probe on FILE and prints one line per probe: 'name: yes' or "
        "'name: no'. IsTS adds the packet size and offset, IsAACES the dominant sampling_frequency_index of the "
        "first megabyte.",
    .Examples = {
        {"Find out what a file holds:", "framescope-cli probe unknown.bin"},
    },
};

int RunProbe(int argc, char** argv)
{
    if (argc != 2)
        return cli::Fail(Name, "expected one FILE (see --help)");
    const std::string file = argv[1];
    std::string message;
    if (!cli::CheckInputFile(file, message))
        return cli::Fail(Name, message);
    SharedReadStream stream;
    if (!stream.Open(file))
        return cli::Fail(Name, "cannot open '" + file + "'");

    // Both values are shown only beside a yes from IsTS, so their zero start values never reach
    // the output on a no.
    int32_t packetSize = 0, offset = 0;
    const bool ts = IsTS(file, packetSize, offset);
    PrintAnswer("IsTS", ts, "packet size " + std::to_string(packetSize) + ", offset " + std::to_string(offset));
    PrintAnswer("IsPS", IsPS(file));
    PrintAnswer("IsQT", IsQT(file));
    PrintAnswer("IsAVIFile", IsAVIFile(file));
    PrintAnswer("IsWAVEFile", IsWAVEFile(file));
    PrintAnswer("IsMXF", IsMXF(file));
    PrintAnswer("IsMP2V_Ex", IsMP2V_Ex(stream));
    PrintAnswer("IsDV", IsDV(stream));
    PrintAnswer("IsVC1", IsVC1(stream));
    PrintAnswer("IsVC3", IsVC3(stream));
    PrintAnswer("IsAAC", IsAAC(stream));
    // Starts at -1, but like the TS values it is printed only beside a yes.
    int32_t index = -1;
    const bool es = IsAACES(file, index);
    PrintAnswer("IsAACES", es, "sampling_frequency_index " + std::to_string(index));
    return 0;
}

} // namespace

FRAMESCOPE_CLI_COMMAND(probe, "probe", "run the container, video and ADTS probes on a file", RunProbe, Help);
