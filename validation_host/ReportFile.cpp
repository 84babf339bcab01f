/*
 * Buffers report bytes in memory and writes them to a descriptor opened with O_EXCL, flushing
 * whenever the buffer reaches 64 KiB. The first failure is stored in error_ and thrown again by
 * every later Write, Flush or Close. Only Create or Abandon resets that state.
 */
#include "ReportFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
constexpr size_t FlushThreshold = 64 * 1024;
}

TReportFile::~TReportFile()
{
    Abandon();
}

void TReportFile::Create(const std::string& path)
{
    Abandon();
    // O_EXCL makes the open fail with EEXIST rather than overwrite an existing report.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path);
    fd_ = fd;
    error_ = 0;
    buffer_.clear();
    buffer_.reserve(FlushThreshold * 2);
}

void TReportFile::Write(std::string_view bytes)
{
    if (error_ != 0)
        Fail(error_);
    if (fd_ < 0)
        Fail(EBADF);
    buffer_.append(bytes);
    if (buffer_.size() >= FlushThreshold)
        Flush();
}

void TReportFile::WriteLine(std::string_view line)
{
    Write(line);
    Write("\r\n");
}

void TReportFile::Flush()
{
    if (error_ != 0)
        Fail(error_);
    if (fd_ < 0)
        Fail(EBADF);
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero would never advance done, so it is treated as ENOSPC instead
        // of looping.
        if (n <= 0)
            Fail(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void TReportFile::Close()
{
    if (error_ != 0)
        Fail(error_);
    if (fd_ < 0)
        Fail(EBADF);
    Flush();
    // A report whose file was removed while it was written would vanish with the descriptor.
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail(errno);
    if (st.st_nlink == 0)
        Fail(ENOENT);
    // fd_ is cleared before close, so the object counts as closed even when close itself fails.
    const int fd = fd_;
    fd_ = -1;
    buffer_.clear();
    if (::close(fd) != 0 && errno != EINTR)
        throw std::system_error(errno, std::generic_category(), "close");
}

void TReportFile::Abandon() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    error_ = 0;
    buffer_.clear();
}

void TReportFile::Fail(int error)
{
    error_ = error;
    buffer_.clear();
    throw std::system_error(error, std::generic_category(), "report file");
}
