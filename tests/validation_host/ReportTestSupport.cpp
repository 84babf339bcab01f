/*
 * Helpers shared by the report tests: a temporary folder of their own, capture of debug log lines,
 * reading and writing whole files as bytes, and running shell commands with their output and exit
 * status.
 */
#include "ReportTestSupport.h"

#include "FileUtils.h"
#include "LogDebugMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in the buffer itself, so afterwards pattern holds the name of
    // the folder it created.
    std::string pattern = TempFolder() + "framescope-reports-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // The trailing slash lets Path simply append a file name.
    path_ = pattern + "/";
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when the removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

LogCapture::LogCapture() : lines_(std::make_shared<std::vector<std::string>>())
{
    // The lambda holds its own copy of the shared pointer, so the vector stays alive for as long
    // as the hook keeps the lambda.
    SetDebugLogHook([lines = lines_](std::string_view line) { lines->emplace_back(line); });
}

LogCapture::~LogCapture()
{
    // Installing an empty hook ends the capture.
    SetDebugLogHook({});
}

bool LogCapture::Contains(const std::string& line) const
{
    // Only whole lines count; a line that merely contains the text does not match.
    return std::find(lines_->begin(), lines_->end(), line) != lines_->end();
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

CommandResult RunCommand(const std::string& command)
{
    // Status stays -1 when popen fails or the command does not exit normally.
    CommandResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.append(buffer, n);
    const int status = pclose(pipe);
    // Only a normal exit yields a status; a command ended by a signal gives -1.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool ToolAvailable(const std::string& tool)
{
    // "command -v" succeeds only when the shell finds the tool; the name is inserted without
    // quoting.
    return RunCommand("command -v " + tool + " >/dev/null 2>&1").Status == 0;
}

std::string ShellQuote(const std::string& text)
{
    // Each single quote becomes '\'' (close the quote, add an escaped quote, reopen). For example,
    // it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
