/*
 * Wraps a read-only POSIX file descriptor and keeps the read position in the object, not in the
 * descriptor. Every read is a pread at an explicit offset, so Read and ReadAt never disturb each
 * other or the kernel file offset. Moves hand over the descriptor and leave the source closed at
 * position 0.
 */
#include "SharedReadStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

SharedReadStream::~SharedReadStream()
{
    Close();
}

SharedReadStream::SharedReadStream(SharedReadStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), position_(std::exchange(other.position_, 0))
{
}

SharedReadStream& SharedReadStream::operator=(SharedReadStream&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        position_ = std::exchange(other.position_, 0);
    }
    return *this;
}

bool SharedReadStream::Open(const std::string& path)
{
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Opening a directory read-only can succeed on POSIX, so directories are rejected here, before
    // any read is attempted.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    position_ = 0;
    return true;
}

void SharedReadStream::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    position_ = 0;
}

int64_t SharedReadStream::Size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t SharedReadStream::Seek(int64_t offset)
{
    // Negative offsets clamp to 0. Offsets past the end are accepted, and reads there then return
    // 0.
    position_ = offset < 0 ? 0 : offset;
    return position_;
}

int64_t SharedReadStream::Read(void* buffer, std::size_t count)
{
    // The position advances only by the bytes actually read. A result of 0 or -1 leaves it
    // unchanged.
    int64_t n = ReadAt(position_, buffer, count);
    if (n > 0)
        position_ += n;
    return n;
}

int64_t SharedReadStream::ReadAt(int64_t offset, void* buffer, std::size_t count) const
{
    if (fd_ < 0 || offset < 0)
        return -1;
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // pread may return fewer bytes than asked, so the loop continues until count is reached or the
    // end of file is hit (n == 0). An error after a partial read returns the partial count, so the
    // bytes already copied are not lost.
    while (done < count) {
        ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int64_t>(done);
}
