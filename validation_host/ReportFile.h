#pragma once
#include <string>
#include <string_view>

// The output file of a report writer: created only when absent, written through a buffer, and
// every failure (disk full, file gone, I/O error) thrown as std::system_error and kept, so a
// report that lost data can never close as a success.
class TReportFile {
public:
    TReportFile() = default;
    ~TReportFile();
    TReportFile(const TReportFile&) = delete;
    TReportFile& operator=(const TReportFile&) = delete;

    // Throws std::system_error; errc::file_exists when the path is taken.
    void Create(const std::string& path);
    void Write(std::string_view bytes);
    void WriteLine(std::string_view line); // appends CR LF
    // Hands the buffered bytes to the file now, so that a failure shows at this step.
    void Flush();
    // Writes what is buffered and closes; throws when anything written was lost.
    void Close();
    // Closes without checking, after a failure has already been reported.
    void Abandon() noexcept;
    bool IsOpen() const { return fd_ >= 0; }

private:
    [[noreturn]] void Fail(int error);

    int fd_ = -1;
    int error_ = 0;
    std::string buffer_;
};
