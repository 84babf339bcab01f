// The analysis core as the viewer meets a file, on hostile bytes held in a memory file: the format
// probes, IsAAC and IsAACES, the frame mapper in file and memory mode, its lookups, statistics and
// frame searches, and the tag helpers.
//
// Input: byte 0 chooses the memory mode's block size and where the searches start; the rest is the file.
#include "AACMapper.h"
#include "AACUtils.h"
#include "FuzzCheck.h"
#include "LogDebugMessage.h"
#include "MediaUtils.h"
#include "SharedReadStream.h"
#include "StreamTags.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

// One memory file for every input, rewritten each time; named through the process's own fd table.
const std::string& MemoryFile(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("fuzz_core_file", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    FuzzCheck(fd >= 0 && ftruncate(fd, 0) == 0);
    FuzzCheck(size == 0 || pwrite(fd, data, size, 0) == ssize_t(size));
    return path;
}

void Probe(const std::string& path)
{
    int32_t packetSize = 0, packetOffset = 0;
    IsQT(path);
    IsTS(path, packetSize, packetOffset);
    IsPS(path);
    IsAVIFile(path);
    IsWAVEFile(path);
    IsMXF(path);
    SharedReadStream stream(path);
    IsDV(stream);
    IsMP2V_Ex(stream);
    IsVC1(stream);
    IsVC3(stream);
    IsAAC(stream);
    FuzzCheck(SkipID3v2Tags(stream, 0) <= stream.Size());
    FuzzCheck(TrailingTagsOffset(stream) >= 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDebugLogHook([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    const uint8_t choice = data[0];
    ++data;
    --size;
    const std::string& path = MemoryFile(data, size);
    Probe(path);
    int32_t index = -1;
    FuzzCheck(IsAACES(path, index) && index >= 0 && index < 16);

    TAACMapperThread mapper;
    FuzzCheck(mapper.SetAACMapperFile(path, 0, 0));
    mapper.WaitFor();
    FuzzCheck(mapper.Finished());
    TAACMap previous{}, record{};
    for (int64_t i = 0; mapper.GetMapRecord(i, record); ++i, previous = record)
        FuzzCheck(i == 0 || record.Offset > previous.Offset);
    TFrameAnalysis analysis{};
    FuzzCheck(mapper.AnalyzeFrames(analysis) == (mapper.MapCount() > 0));

    const int64_t from = size > 0 ? int64_t(choice) * int64_t(size) / 256 : 0;
    TAACMap r{};
    if (mapper.FindAACNextFrame(from, r, choice & 1))
        FuzzCheck(r.Offset >= from && r.Offset < int64_t(size));
    if (mapper.FindAACPrevFrame(from, r))
        FuzzCheck(r.Offset < from);
    mapper.GetAACNextMapRecord(from, r, choice & 2);
    mapper.GetAACPrevMapRecord(from, r, choice & 4);
    int32_t mapIndex = 0;
    mapper.GetAACMapRecordIndex(from, mapIndex);

    // Memory mode over the same bytes, in blocks.
    TAACMapperThread memory;
    const size_t block = 1 + choice % 61;
    for (size_t at = 0; at < size; at += block)
        FuzzCheck(!memory.AddMemoryBlock(data + at, int32_t(std::min(block, size - at)), false));
    FuzzCheck(!memory.AddMemoryBlock(nullptr, 0, true));
    FuzzCheck(memory.Finished());
    return 0;
}
