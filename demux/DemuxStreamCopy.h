#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TQVDemuxEx;

enum class TDemuxCopyResult {
    Completed,      // the whole stream is in the file
    Canceled,       // stopped on request: the file holds what was copied so far
    CannotAllocate, // no transfer buffer
    CannotCreate,   // the output file could not be created
    CannotWrite,    // a write failed: the file is incomplete
    DeliveryFailed, // the demultiplexer failed on the stream: the file is incomplete
};

// Copies stream Index of the container open in Demux into FileName (replacing it), in pieces of
// up to 10 MiB. After every piece Progress gets the file's size so far and answers whether to go on.
// SystemError receives the errno of a failed create or write (0 otherwise).
TDemuxCopyResult CopyDemuxedStreamToFile(TQVDemuxEx& Demux, int32_t Index, const std::string& FileName,
                                         const std::function<bool(int64_t Size)>& Progress, int& SystemError);
