#pragma once
#include "QVReportExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A folder of its own under the temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Collects diagnostic lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Lines() const { return *lines_; }
    bool Contains(const std::string& line) const;

private:
    std::shared_ptr<std::vector<std::string>> lines_;
};

struct ReportLine {
    int32_t Module;
    int32_t ReportType;
    std::string ReportMessage;
    int32_t StreamID;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Exit status and standard output of a shell command.
struct CommandResult {
    int Status;
    std::string Output;
};
CommandResult RunCommand(const std::string& command);
bool ToolAvailable(const std::string& tool);
std::string ShellQuote(const std::string& text);
