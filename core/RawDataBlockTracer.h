#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "DynamicLibrary.h"

struct AACin_Audio_stream;

// One syntax node of a traced frame, as the decoder hands it out: depth 0 for the raw_data_block()
// nodes, bits counted from the frame's first bit.
struct TSyntaxTraceNode {
    int Depth = 0;
    std::string Name;
    std::string Value;
    int64_t BitOffset = 0;
    int64_t BitLength = 0;
};

struct TSyntaxTrace {
    bool Parsed = false;
    std::string Failure; // why the frame does not parse
    std::vector<TSyntaxTraceNode> Nodes;
};

// The raw data blocks of a frame read by the decoder's own syntax parsers: the decoder library is
// loaded at run time from a folder (the program's own), as framescope-cli's decode command loads it.
class TRawDataBlockTracer {
public:
    static constexpr const char* LibraryName = "libcv_meliora.so";

    TRawDataBlockTracer() = default;
    ~TRawDataBlockTracer();
    TRawDataBlockTracer(const TRawDataBlockTracer&) = delete;
    TRawDataBlockTracer& operator=(const TRawDataBlockTracer&) = delete;

    // Folder ends in "/"; false, with the reason in LastError, when the library cannot be used.
    bool Load(const std::string& Folder);
    bool Loaded() const { return FStream != nullptr; }
    const std::string& LastError() const { return FLastError; }

    // Context: the bytes before the frame (frames carried over into it, such as the SBR header, are
    // read from there). False when no library is loaded.
    bool Trace(const uint8_t* Context, int32_t ContextLength, const uint8_t* Frame, int32_t Length,
               TSyntaxTrace& Result);

private:
    DynamicLibrary FLibrary;
    AACin_Audio_stream* FStream = nullptr;
    std::string FLastError;
};
