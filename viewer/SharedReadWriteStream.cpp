/*
 * Wraps a POSIX file descriptor. Open accepts only a regular file and keeps its descriptor and
 * path. ReadAt and WriteAt use positioned reads and writes, so no shared file position is
 * involved. Flush syncs, then compares device and inode with what the path names now. Each failure
 * stores its reason through Fail, which LastError returns.
 */
#include "SharedReadWriteStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SharedReadWriteStream::~SharedReadWriteStream()
{
    Close();
}

bool SharedReadWriteStream::Fail(const std::string& Reason)
{
    error_ = Reason;
    return false;
}

bool SharedReadWriteStream::Open(const std::string& Path, bool Writable)
{
    // Reopening closes any earlier descriptor first; on failure the stream stays closed and keeps
    // the reason.
    Close();
    const int fd = ::open(Path.c_str(), (Writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return Fail(std::strerror(errno));
    struct stat st {};
    // The check runs on the open descriptor, not the path, so the file checked is the one that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail("not a regular file");
    }
    fd_ = fd;
    path_ = Path;
    // A successful open clears any earlier error.
    error_.clear();
    return true;
}

void SharedReadWriteStream::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

int64_t SharedReadWriteStream::Size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t SharedReadWriteStream::ReadAt(int64_t Offset, void* Buffer, std::size_t Count) const
{
    if (fd_ < 0 || Offset < 0)
        return -1;
    std::size_t done = 0;
    auto* out = static_cast<char*>(Buffer);
    while (done < Count) {
        // pread may return fewer bytes than asked, so the loop continues from where it stopped and
        // retries after EINTR.
        const ssize_t n = ::pread(fd_, out + done, Count - done, off_t(Offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done > 0 ? int64_t(done) : -1;
        // End of file stops the loop: 100 bytes asked at offset 950 of a 1000-byte file return 50.
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return int64_t(done);
}

bool SharedReadWriteStream::WriteAt(int64_t Offset, const void* Buffer, std::size_t Count)
{
    if (fd_ < 0)
        return Fail("the file is not open");
    const int64_t size = Size();
    // Example: in a 1000-byte file, 16 bytes at offset 990 would reach 1006, so they are refused
    // before anything is written.
    if (Offset < 0 || size < 0 || Offset + int64_t(Count) > size)
        return Fail("the file is shorter than when it was read");
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::pwrite(fd_, in + done, Count - done, off_t(Offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? std::strerror(errno) : "nothing could be written");
        done += std::size_t(n);
    }
    return true;
}

bool SharedReadWriteStream::Flush()
{
    if (fd_ < 0)
        return Fail("the file is not open");
    if (::fsync(fd_) != 0)
        return Fail(std::strerror(errno));
    struct stat opened {}, named {};
    // A different device or inode means the path now names another file, or no file at all.
    if (::fstat(fd_, &opened) != 0 || ::stat(path_.c_str(), &named) != 0 || opened.st_dev != named.st_dev
        || opened.st_ino != named.st_ino)
        return Fail("the file was removed or replaced while it was open");
    return true;
}
