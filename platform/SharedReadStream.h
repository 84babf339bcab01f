#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A read-only file stream that leaves the file open to other readers and writers (the stream file
// may be patched or still growing while we read it). Offsets are 64-bit.
class SharedReadStream {
public:
    SharedReadStream() = default;
    explicit SharedReadStream(const std::string& path) { Open(path); }
    ~SharedReadStream();
    SharedReadStream(const SharedReadStream&) = delete;
    SharedReadStream& operator=(const SharedReadStream&) = delete;
    SharedReadStream(SharedReadStream&& other) noexcept;
    SharedReadStream& operator=(SharedReadStream&& other) noexcept;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Current size on disk (it may change between calls); -1 when closed or on failure.
    int64_t Size() const;
    int64_t Position() const { return position_; }
    int64_t Seek(int64_t offset);

    // Reads up to count bytes at the current position and advances; returns the bytes read
    // (0 at the end), -1 on failure.
    int64_t Read(void* buffer, std::size_t count);
    // Reads up to count bytes at offset without moving the position.
    int64_t ReadAt(int64_t offset, void* buffer, std::size_t count) const;

private:
    int fd_ = -1;
    int64_t position_ = 0;
};
