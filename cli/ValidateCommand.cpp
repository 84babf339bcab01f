/*
 * Implements the validate command. It loads every validation module from the modules folder, all
 * reporting into one shared ReportSink, and runs each FILE through each module in turn, printing
 * report lines as they arrive and totalling Info, Warning and Error lines. Per-file results are
 * merged into the exit status, where "not validated" outranks "errors reported". With -j above 1
 * and several files, the command instead re-runs itself as one child process per file, at most N
 * at a time, and prints each child's collected output in file order. SIGINT and SIGTERM set a flag
 * that the polling loops check.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "CliCommand.h"
#include "CliSupport.h"
#include "CustomReport.h"
#include "FileUtils.h"
#include "QuovaControlInterface.h"
#include "QuovaReportSink.h"
#include "ReportExportFactory.h"
#include "TValidationModule.h"
#include "Utf16Text.h"
#include "ValidationModuleFiles.h"
#include "ValidationModuleUtils.h"

extern char** environ;

namespace {

constexpr const char* Name = "validate";
constexpr int ExitClean = 0;
constexpr int ExitNotValidated = 1;
constexpr int ExitErrorsReported = 2;
// Every module of the folder: the known ones in the validation window's order, then any other *.qvl.
constexpr uint32_t AllModules = 0xFFFFFFFF;

// After parsing, modules always ends in '/'. progress is turned off only by the hidden
// --no-progress switch that child processes receive.
struct Options {
    std::vector<std::string> files;
    std::string report;
    std::string modules;
    bool force = false;
    bool json = false;
    bool quiet = false;
    bool progress = true;
    int jobs = 1;
};

const HelpPage Help{
    .Synopsis = {"FILE... [--report OUT] [--force] [--modules DIR] [--json] [--quiet] [-j N]"},
    .Description =
        "Validates ADTS streams and AAC streams in containers with the validation modules (*.qvl, loaded like the "
        "validation window loads them) and prints their report lines as rows: #, module, stream, type, message; "
        "then the Info, Warning and Error counts.",
    .Options = {
        {"--report", "OUT", "also write the report; the format follows the extension (.xml, .csv, .txt, "
                            ".html/.htm, .pdf; any other is text). With several FILEs each gets its own report: "
                            "OUT's name + \"_\" + the FILE's name without extension + OUT's extension"},
        {"--force", "", "overwrite an existing report file"},
        {"--modules", "DIR", "folder of the modules (default: the library folder of framescope-cli)"},
        {"--json", "", "one JSON object per report line (JSON Lines) instead of rows; counts on stderr"},
        {"--quiet", "", "no rows, only the counts"},
        {"-j", "N", "validate N files at once, each in its own process"},
    },
    .ExitStatus = {
        {"0", "", "no Error line"},
        {"1", "", "a FILE could not be validated (not AAC, no module, validation engine missing) or another failure"},
        {"2", "", "an Error line was reported"},
    },
    .Examples = {
        {"Validate a stream and keep the report as PDF:",
         "framescope-cli validate stream.aac --report stream-report.pdf"},
        {"Validate the streams of a folder two at a time, printing only the counts:",
         "framescope-cli validate streams/*.aac -j 2 --quiet"},
    },
};

// Each option that takes a value consumes the next argument through the value lambda, which sets
// error when none is left. A lone "-" is taken as a FILE, because only arguments longer than one
// character that start with '-' are treated as options.
std::optional<Options> ParseArguments(int argc, char** argv, std::string& error)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* option) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = std::string("option ") + option + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "--json") {
            o.json = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--no-progress") { // for the processes of -j
            o.progress = false;
        } else if (arg == "--report" || arg == "--modules" || arg == "-j") {
            const auto v = value(arg.c_str());
            if (!v)
                return std::nullopt;
            if (arg == "--report") {
                o.report = *v;
            } else if (arg == "--modules") {
                o.modules = *v;
            } else {
                const auto n = cli::ParseOffset(*v);
                if (!n || *n < 1 || *n > 64) {
                    error = "-j wants a number from 1 to 64, not '" + *v + "'";
                    return std::nullopt;
                }
                o.jobs = int(*n);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        } else {
            o.files.push_back(arg);
        }
    }
    if (o.files.empty()) {
        error = "missing FILE (see --help)";
        return std::nullopt;
    }
    // Both the default and a given folder get a trailing slash so module file names can be
    // appended directly.
    if (o.modules.empty())
        o.modules = LibraryFolder();
    if (o.modules.back() != '/')
        o.modules += '/';
    return o;
}

// With several FILEs each gets its own report name: OUT "out/rep.pdf" with FILE "a/clip.aac" gives
// "out/rep_clip.pdf". With one FILE, OUT is used as given.
std::string ReportFileFor(const Options& o, const std::string& file)
{
    if (o.report.empty() || o.files.size() == 1)
        return o.report;
    const std::filesystem::path out(o.report);
    const std::string stem = std::filesystem::path(file).stem().string();
    return (out.parent_path() / (out.stem().string() + "_" + stem + out.extension().string())).string();
}

// Set from the signal handler and read by the loops in ValidateFile, RunInProcess and the module
// poll; being atomic, it needs no lock.
std::atomic<bool> Interrupted{false};

void OnInterrupt(int)
{
    Interrupted.store(true);
}

// The host's report sink: stores every line under its lock and never waits for the main thread,
// which may be blocked in Stop or UnloadFile while the module's worker still reports.
class ReportSink final : public TQuovaReportSink {
public:
    // The message is converted before the lock is taken, so the lock covers only the append. Any
    // exception from conversion or allocation becomes E_FAIL instead of escaping into the module.
    HRESULT Report(uint32_t module, int32_t reportType, const char16_t* reportMessage, int32_t streamID) override
    {
        try {
            TCustomReport line;
            line.Module = int32_t(module);
            line.ReportType = reportType;
            line.ReportMessage = Utf16ToUtf8(reportMessage);
            line.StreamID = streamID;
            std::lock_guard lock(lock_);
            lines_.push_back(std::move(line));
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    // Called at the start of each file so that line indices restart at zero for that file's
    // Printer.
    void Clear()
    {
        std::lock_guard lock(lock_);
        lines_.clear();
    }
    // The lines from index First on.
    std::vector<TCustomReport> From(std::size_t First)
    {
        // Returns copies, so the caller prints without holding the lock while the module keeps
        // reporting.
        std::lock_guard lock(lock_);
        if (First >= lines_.size())
            return {};
        return {lines_.begin() + std::ptrdiff_t(First), lines_.end()};
    }

private:
    std::mutex lock_;
    std::vector<TCustomReport> lines_;
};

struct Counts {
    int64_t infos = 0, warnings = 0, errors = 0;
};

// Counts and shows the lines of one file. shown_ is both the row number and the sink index of the
// next unseen line, so passing Shown() to From yields only new lines. This relies on the sink
// being cleared for the file and on Print being its only reader.
class Printer {
public:
    Printer(const Options& o, std::string file) : o_(o), file_(std::move(file)) {}

    void Print(const std::vector<TCustomReport>& lines)
    {
        for (const TCustomReport& line : lines) {
            // Counting happens before the quiet check, so the totals and the exit status do not
            // depend on --quiet.
            ++shown_;
            if (line.ReportType == REPORT_TYPE_INFO)
                ++counts_.infos;
            else if (line.ReportType == REPORT_TYPE_WARNING)
                ++counts_.warnings;
            else if (line.ReportType == REPORT_TYPE_ERROR)
                ++counts_.errors;
            if (o_.quiet)
                continue;
            const std::string module = GetValidationModuleName(uint32_t(line.Module));
            const std::string type = GetReportTypeName(line.ReportType);
            if (o_.json) {
                std::printf("{\"index\":%zu,\"module\":\"%s\",\"stream\":%d,\"type\":\"%s\",\"message\":\"%s\","
                            "\"file\":\"%s\"}\n",
                            shown_, cli::JsonEscape(module).c_str(), line.StreamID, type.c_str(),
                            cli::JsonEscape(line.ReportMessage).c_str(), cli::JsonEscape(file_).c_str());
            } else {
                std::printf("%-5zu %-10s %-6s %-8s %s\n", shown_, module.c_str(),
                            GetStreamIDText(line.StreamID).c_str(), type.c_str(), line.ReportMessage.c_str());
            }
        }
        // Flushing after each batch makes rows appear while validation runs and, under -j, pushes
        // them into the parent's pipe.
        std::fflush(stdout);
    }
    std::size_t Shown() const { return shown_; }
    const Counts& counts() const { return counts_; }

private:
    // Held by reference, so the Options must outlive the Printer, as they do in ValidateFile.
    const Options& o_;
    std::string file_;
    std::size_t shown_ = 0;
    Counts counts_;
};

// A failure while creating the writer, opening it, adding any line or closing it makes the whole
// report count as not saved. The writer type is picked from the report file name.
bool WriteReport(const std::string& file, const std::string& reportFile, const std::vector<TCustomReport>& lines)
{
    auto writer = NewReportExportForFile(reportFile);
    if (!writer || !writer->OpenReportExport(file, reportFile))
        return false;
    for (const TCustomReport& line : lines)
        if (!writer->AddReport(line.Module, line.ReportType, line.ReportMessage, line.StreamID))
            return false;
    return writer->CloseReportExport();
}

// The report file may exist only with --force, and then must go before the run.
bool PrepareReportFile(const std::string& reportFile, bool force, std::string& error)
{
    // An empty name means no report was requested.
    if (reportFile.empty() || !std::filesystem::exists(reportFile))
        return true;
    if (!force) {
        error = "report file '" + reportFile + "' exists (use --force to overwrite it)";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::remove(reportFile, ec)) {
        error = "Cannot delete destination file. ('" + reportFile + "')";
        return false;
    }
    return true;
}

// FRAMESCOPE_BIN_DIR overrides the library folder only when it is set, non-empty and an existing
// directory. The result always ends in '/'.
std::string EngineFolder()
{
    const char* dir = std::getenv("FRAMESCOPE_BIN_DIR");
    std::string folder = dir && *dir && DirectoryExists(dir) ? dir : LibraryFolder();
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// One file through every module: Reset, LoadFile, Play, the progress poll, Stop, UnloadFile.
int ValidateFile(const Options& o, std::vector<std::unique_ptr<TValidationModule>>& modules, ReportSink& sink,
                 const std::string& file, Counts& total)
{
    std::string message;
    if (!cli::CheckInputFile(file, message))
        return cli::Fail(Name, message);
    const std::string reportFile = ReportFileFor(o, file);
    if (!PrepareReportFile(reportFile, o.force, message))
        return cli::Fail(Name, message);

    sink.Clear();
    Printer printer(o, file);
    const std::u16string fileName = Utf8ToUtf16(file);
    bool validated = false;
    for (auto& module : modules) {
        IQuovaControl* control = module->QuovaControl();
        // Reset is optional: only modules that expose the reset interface are reset before loading
        // the file.
        if (module->QuovaReset())
            module->QuovaReset()->Reset();
        // A module that refuses the file may still have reported why, so its lines are printed
        // before moving on.
        if (control->LoadFile(fileName.c_str()) < 0) {
            printer.Print(sink.From(printer.Shown()));
            continue;
        }
        if (control->Play() < 0) {
            std::fprintf(stderr, "framescope-cli validate: %s cannot start the validation of '%s'\n",
                         module->ValidationModuleName().c_str(), file.c_str());
            control->UnloadFile();
            printer.Print(sink.From(printer.Shown()));
            continue;
        }
        validated = true;
        cli::Progress progress(o.progress ? "validating " + std::filesystem::path(file).filename().string() : "");
        // Polls every 10 ms until the module's progress reaches 100 or a signal arrives, printing
        // the lines reported in the meantime on each pass.
        while (!Interrupted.load()) {
            double p = 0.0;
            control->GetProgress(&p);
            if (o.progress)
                progress.Update(int(p));
            printer.Print(sink.From(printer.Shown()));
            // A tolerance rather than an exact compare of the double; for example 99.995 counts as
            // finished.
            if (std::fabs(p - 100.0) < 0.01)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        progress.Done();
        // Stop and UnloadFile may block while the module's worker still reports, which is why the
        // sink never waits on this thread. The lines from that tail are printed right after.
        control->Stop();
        control->UnloadFile();
        printer.Print(sink.From(printer.Shown()));
        if (Interrupted.load())
            break;
    }
    // Catches any line reported after the last module returned.
    printer.Print(sink.From(printer.Shown()));

    total.infos += printer.counts().infos;
    total.warnings += printer.counts().warnings;
    total.errors += printer.counts().errors;
    // Tells a missing engine library apart from a file no module accepted, by checking for both
    // engine files in EngineFolder.
    if (!validated) {
        if (!FileExists(EngineFolder() + "libqv_tessaly.so") || !FileExists(EngineFolder() + "libcv_meliora.so"))
            return cli::Fail(Name, "'" + file + "' was not validated: the validation engine (libqv_tessaly.so with "
                                   "libcv_meliora.so) is missing from " + EngineFolder());
        return cli::Fail(Name, "'" + file + "' was not validated: no module accepts it (not an ADTS stream or a "
                               "container with an AAC stream)");
    }
    // The report is written from every line of this file (From(0)), after all modules have run,
    // and only when at least one module played the file.
    if (!reportFile.empty() && !WriteReport(file, reportFile, sink.From(0)))
        return cli::Fail(Name, "Error saving report. ('" + reportFile + "')");
    // Checked after the report is written, so an interrupted run still saves the lines gathered up
    // to that point.
    if (Interrupted.load())
        return cli::Fail(Name, "interrupted");
    return printer.counts().errors > 0 ? ExitErrorsReported : ExitClean;
}

std::vector<std::unique_ptr<TValidationModule>> LoadModules(const std::string& folder, ReportSink& sink)
{
    std::vector<std::unique_ptr<TValidationModule>> modules;
    for (const std::string& path : GetValidationModuleFiles(folder, AllModules)) {
        // Every module reports into the same sink. A module file that fails to load is skipped
        // without a message, so only an empty result is an error.
        auto module = std::make_unique<TValidationModule>(&sink);
        if (module->LoadValidationModule(path))
            modules.push_back(std::move(module));
    }
    return modules;
}

// ExitNotValidated (1) wins even though it is smaller than ExitErrorsReported (2); otherwise the
// larger status wins. For example, Combine(0, 2) is 2 and Combine(2, 1) is 1.
int Combine(int a, int b)
{
    if (a == ExitNotValidated || b == ExitNotValidated)
        return ExitNotValidated;
    return std::max(a, b);
}

void PrintCounts(const Options& o, const Counts& c)
{
    // With JSON Lines on stdout, the counts go to stderr so stdout stays one JSON object per line.
    std::FILE* out = o.json ? stderr : stdout;
    std::fprintf(out, "Infos: %lld  Warnings: %lld  Errors: %lld\n", static_cast<long long>(c.infos),
                 static_cast<long long>(c.warnings), static_cast<long long>(c.errors));
}

int RunInProcess(const Options& o)
{
    ReportSink sink;
    auto modules = LoadModules(o.modules, sink);
    if (modules.empty())
        return cli::Fail(Name, "no validation module (*.qvl) could be loaded from " + o.modules);
    if (!o.json && !o.quiet)
        std::printf("%-5s %-10s %-6s %-8s %s\n", "#", "Module", "Stream", "Type", "Message");
    Counts total;
    int status = ExitClean;
    for (const std::string& file : o.files) {
        if (o.files.size() > 1 && !o.json && !o.quiet)
            std::printf("== %s\n", file.c_str());
        status = Combine(status, ValidateFile(o, modules, sink, file, total));
        if (Interrupted.load())
            break;
    }
    // The counts are left out only when --quiet and --json are both given.
    if (!o.quiet || !o.json)
        PrintCounts(o, total);
    // Releases the modules explicitly before the sink they report into goes out of scope.
    modules.clear();
    return status;
}

// -j: each file in its own process (the engine validates one stream per process); outputs are
// collected and printed whole, in the order of the files.
int RunInProcesses(const Options& o)
{
    // A status of -1 means the child is still running or not yet started; once it is set, the
    // output is complete and may be printed. An fd of -1 means no pipe is open.
    struct Child {
        pid_t pid = -1;
        int fd = -1;
        std::string output;
        int status = -1;
    };
    std::vector<Child> children(o.files.size());
    std::size_t next = 0, printed = 0, running = 0;
    int status = ExitClean;
    cli::Progress progress("validating");

    // Re-runs this executable through /proc/self/exe on one file, with --no-progress, the same
    // modules folder, the derived report name and the same flags. Only stdout goes into the pipe;
    // stderr is inherited, so a child's messages appear at once and out of file order.
    const auto start = [&](std::size_t i) {
        std::vector<std::string> args = {"/proc/self/exe", Name, o.files[i], "--no-progress", "--modules", o.modules};
        if (!o.report.empty())
            args.insert(args.end(), {"--report", ReportFileFor(o, o.files[i])});
        const std::pair<bool, const char*> flags[] = {{o.force, "--force"}, {o.json, "--json"}, {o.quiet, "--quiet"}};
        for (const auto& [on, flag] : flags)
            if (on)
                args.push_back(flag);
        std::vector<char*> cargs;
        for (auto& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        int fds[2];
        // If the pipe fails, false is returned with no descriptor left open.
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int rc = posix_spawn(&children[i].pid, "/proc/self/exe", &actions, nullptr, cargs.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end at once, so the read end sees end of file when the child
        // exits.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return false;
        }
        children[i].fd = fds[0];
        ++running;
        return true;
    };

    while (printed < children.size()) {
        // Starts children until N run at once. A child that cannot be started gets a failure
        // status immediately, so in-order printing does not stall on it.
        while (running < std::size_t(o.jobs) && next < children.size()) {
            if (!start(next))
                children[next].status = cli::Fail(Name, "cannot start a process for '" + o.files[next] + "'");
            ++next;
        }
        std::vector<pollfd> fds;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].fd >= 0) {
                fds.push_back({children[i].fd, POLLIN, 0});
                owners.push_back(i);
            }
        // Waits at most 100 ms per pass, so finished children are printed and new ones started
        // even when no pipe has data.
        if (!fds.empty() && poll(fds.data(), fds.size(), 100) > 0) {
            for (std::size_t k = 0; k < fds.size(); ++k) {
                if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Child& child = children[owners[k]];
                char buffer[65536];
                // A read of 0 (end of file) or an error closes the pipe and reaps the child. A
                // child that did not exit normally counts as not validated.
                const ssize_t n = read(child.fd, buffer, sizeof buffer);
                if (n > 0) {
                    child.output.append(buffer, std::size_t(n));
                    continue;
                }
                close(child.fd);
                child.fd = -1;
                int wstatus = 0;
                waitpid(child.pid, &wstatus, 0);
                child.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : ExitNotValidated;
                --running;
            }
        }
        // Only the leading run of finished children is printed, which keeps output in file order:
        // if file 1 finishes before file 0, its output waits until file 0 is done.
        while (printed < children.size() && children[printed].status >= 0) {
            std::fwrite(children[printed].output.data(), 1, children[printed].output.size(), stdout);
            std::fflush(stdout);
            status = Combine(status, children[printed].status);
            ++printed;
        }
        if (o.progress)
            progress.Update(int(100 * printed / children.size()));
    }
    return status;
}

int Run(int argc, char** argv)
{
    std::string error;
    auto options = ParseArguments(argc, argv, error);
    if (!options)
        return cli::Fail(Name, error);
    // Installed before either path is taken, so the polling loops can stop early on a signal.
    // Child processes install their own handlers through this same Run.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // With a single file, -j has no effect and the file is validated in this process.
    if (options->jobs > 1 && options->files.size() > 1)
        return RunInProcesses(*options);
    return RunInProcess(*options);
}

} // namespace

FRAMESCOPE_CLI_COMMAND(validate, Name, "validate AAC streams with the validation modules, write reports", Run, Help);
