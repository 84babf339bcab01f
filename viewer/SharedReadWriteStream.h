#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The frame hex editor's stream: reads and overwrites bytes of an existing file in place, leaving
// the file open to other readers and writers. It never changes the file's length: a write that
// would reach past the current end is refused. Failures keep the system's reason for the user.
class SharedReadWriteStream {
public:
    SharedReadWriteStream() = default;
    ~SharedReadWriteStream();
    SharedReadWriteStream(const SharedReadWriteStream&) = delete;
    SharedReadWriteStream& operator=(const SharedReadWriteStream&) = delete;

    // Writable false opens for reading only (writes then fail, as on a file that refuses them).
    bool Open(const std::string& Path, bool Writable = true);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    int64_t Size() const; // -1 when closed or on failure
    // Reads up to Count bytes at Offset; returns the bytes read, -1 on failure.
    int64_t ReadAt(int64_t Offset, void* Buffer, std::size_t Count) const;
    // Writes all Count bytes at Offset, which must lie inside the file; false on any failure.
    bool WriteAt(int64_t Offset, const void* Buffer, std::size_t Count);
    // Makes what was written durable and checks the file is still the one opened at Path (not
    // removed or replaced meanwhile); false if either fails.
    bool Flush();

    // Why the last failed operation failed, in the system's words.
    const std::string& LastError() const { return error_; }

private:
    bool Fail(const std::string& Reason);

    int fd_ = -1;
    std::string path_;
    std::string error_;
};
