// Writes the same report lines to every format and prints the time of each, beside a peer that
// only formats and writes the bytes of such a line with stdio, and against the time each format may
// take for 100,000 lines.
#include "FileUtils.h"
#include "ReportExportFactory.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Fields in the order AddReport takes them, except that StreamID is passed last.
struct Line {
    int32_t Module;
    int32_t ReportType;
    std::string Message;
    int32_t StreamID;
};

// Every tenth message is lengthened and contains an ampersand. ReportType cycles through 1 to 3.
// StreamID cycles 1, 2, 3, -1, because i % 4 of zero becomes -1.
std::vector<Line> MakeLines(int count)
{
    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string message = "Frame " + std::to_string(i) + " at offset 0x" + std::to_string(1000000 + i) +
                              " does not decode (CRC failure)";
        if (i % 10 == 0)
            message += ", and this message is long enough to wrap inside its column of the PDF table & more";
        lines.push_back({0x80000, 1 + i % 3, std::move(message), i % 4 ? i % 4 : -1});
    }
    return lines;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer: stdio writing one comma-joined line per report line.
double WritePlain(const std::string& path, const std::vector<Line>& lines)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    for (size_t i = 0; i < lines.size(); ++i)
        std::fprintf(f, "%zu,%d,%d,%d,%s\r\n", i + 1, lines[i].Module, lines[i].StreamID, lines[i].ReportType,
                     lines[i].Message.c_str());
    std::fclose(f);
    return Seconds(start);
}

// The path is the only input that differs between formats, so it alone selects the writer. Each
// call comes before the && so every line is still written after a failure, and ok ends false if
// any step failed. CPU time comes from std::clock, wall time from steady_clock.
double WriteReport(const std::string& path, const std::vector<Line>& lines, bool& ok, double& cpuSeconds)
{
    const std::clock_t cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    auto writer = NewReportExportForFile(path);
    ok = writer->OpenReportExport("bench.aac", path);
    for (const Line& line : lines)
        ok = writer->AddReport(line.Module, line.ReportType, line.Message, line.StreamID) && ok;
    ok = writer->CloseReportExport() && ok;
    cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument reads as 0 and gets the usage message.
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_report_export [LINES]\n");
        return 1;
    }
    std::string folder = TempFolder() + "framescope-report-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX inside folder's own buffer, so folder then names the created
    // directory.
    if (!mkdtemp(folder.data())) {
        std::perror("bench_report_export: cannot create a work folder");
        return 1;
    }
    folder += "/";
    const std::vector<Line> lines = MakeLines(count);

    const double plain = WritePlain(folder + "plain.txt", lines);
    std::printf("%d report lines; peer (stdio, one plain line each): %.3f s\n", count, plain);
    std::printf("%-6s %10s %10s %10s %10s %10s\n", "format", "seconds", "cpu s", "vs peer", "goal s", "vs goal");
    struct Format {
        const char* Name;
        const char* Extension;
        double GoalPer100k;
    };
    const Format formats[] = {{"XML", ".xml", 0.5}, {"CSV", ".csv", 0.5}, {"TXT", ".txt", 0.5},
                              {"HTML", ".html", 0.5}, {"PDF", ".pdf", 5.0}};
    int status = 0;
    for (const Format& format : formats) {
        const std::string path = folder + "report" + format.Extension;
        bool ok = false;
        double cpu = 0;
        const double seconds = WriteReport(path, lines, ok, cpu);
        // Goals scale linearly with the line count: 50,000 lines give 0.25 s for XML and 2.5 s for
        // PDF.
        const double goal = format.GoalPer100k * count / 100000.0;
        std::printf("%-6s %10.3f %10.3f %10.1f %10.2f %10.2f  %lld bytes%s\n", format.Name, seconds, cpu,
                    seconds / plain, goal, seconds / goal, static_cast<long long>(GetFileSize(path)),
                    ok ? "" : "  (writer failed)");
        // The exit status is 1 if any writer failed. Each report is removed only after its size
        // has been printed.
        status |= ok ? 0 : 1;
        unlink(path.c_str());
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is counted in KiB on Linux, so dividing by 1024 gives MiB. It is the peak of the
    // whole run, the generated lines included.
    std::printf("peak resident memory of the run: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    unlink((folder + "plain.txt").c_str());
    // rmdir removes only an empty directory, which is why every file is unlinked first.
    rmdir(folder.c_str());
    return status;
}
