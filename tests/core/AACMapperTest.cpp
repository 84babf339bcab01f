/*
 * Tests TAACMapperThread in file mode, where a worker thread scans the file and the tests poll
 * until it terminates, and in memory mode, where AddMemoryBlock takes pieces and a final empty
 * call marks the end. They also cover the map lookups, the direct file searches, the frame
 * statistics, the frames list that grows while mapping, destruction during a scan, and the packed
 * AACMapStore. Streams are built from adts_test frames mixed with junk, so expected offsets follow
 * from summing frame lengths. Every wait on a worker is bounded by a 60-second Deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <thread>

#include "AACMapper.h"
#include "AdtsTestStreams.h"
#include "MapperTestSupport.h"

using namespace adts_test;

namespace {

constexpr int64_t kBlock = TAACMapperThread::BlockSize;

// Bounds the waits on a worker: a stalled scan fails the test, naming what was awaited, instead of
// running into the suite's time-out.
class Deadline {
public:
    // The deadline is fixed when the object is constructed, 60 seconds ahead.
    bool Passed() const { return std::chrono::steady_clock::now() > until_; }

private:
    std::chrono::steady_clock::time_point until_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
};

// Returns false when the file is refused or the deadline passes; otherwise it returns Finished(),
// so a worker that ended without finishing also gives false. It polls every 5 ms.
bool MapAndWait(TAACMapperThread& mapper, const std::string& path, int64_t start = 0, int64_t end = 0)
{
    if (!mapper.SetAACMapperFile(path, start, end))
        return false;
    const Deadline deadline;
    while (!mapper.Terminated()) {
        if (deadline.Passed()) {
            ADD_FAILURE() << "the mapper's worker over " << path << " did not end within 60 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return mapper.Finished();
}

// Copies the whole map by asking for index 0, 1, 2 and so on until GetMapRecord fails.
std::vector<TAACMap> Records(const TAACMapperThread& mapper)
{
    std::vector<TAACMap> records;
    TAACMap r{};
    for (int64_t i = 0; mapper.GetMapRecord(i, r); ++i)
        records.push_back(r);
    return records;
}

// Compares only these five fields; any other member of TAACMap is ignored.
bool SameRecords(const std::vector<TAACMap>& a, const std::vector<TAACMap>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const TAACMap& x, const TAACMap& y) {
               return x.Offset == y.Offset && x.FrameLength == y.FrameLength && x.Profile == y.Profile &&
                      x.SamplingFreqIdx == y.SamplingFreqIdx && x.ChannelConf == y.ChannelConf;
           });
}

// A missing fixture gives an empty buffer, which the callers assert against.
Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(FRAMESCOPE_FIXTURES) + "/core/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Junk that holds no 0xFF, so it can never look like a header.
Bytes Junk(std::size_t size)
{
    return Bytes(size, 0x42);
}

} // namespace

// The five 4-index frames outnumber the single 3-index frame, so the index-3 frame is the one
// expected to be left out of the map.
TEST(AACMapperFile, MapsFramesAndSkipsJunkAndForeignIndexes)
{
    Bytes stream = Junk(100);
    std::vector<int64_t> expected;
    // The offset is recorded before the frame is appended, so expected holds each frame's first
    // byte: 100, 400, 701 and so on.
    auto add = [&](int length, int index, bool mapped) {
        if (mapped)
            expected.push_back(int64_t(stream.size()));
        FrameLayout s;
        s.Length = length;
        s.SamplingFrequencyIndex = index;
        Append(stream, MakeFrame(s));
    };
    for (int i = 0; i < 5; ++i)
        add(300 + i, 4, true);
    Append(stream, Junk(37));
    add(250, 3, false); // another index than the dominant one
    for (int i = 0; i < 5; ++i)
        add(400, 4, true);
    TempFile file("mapper_basic.aac", stream);

    TAACMapperThread mapper;
    ASSERT_TRUE(MapAndWait(mapper, file.Path()));
    EXPECT_EQ(MappedOffsets(mapper), expected);
    EXPECT_EQ(mapper.SamplingFrequencyIndex(), 4);
    EXPECT_EQ(mapper.LastMappedOffset(), expected.back());
    // Profile 1 and ChannelConf 2 are what this test expects MakeFrame to write when only length
    // and index are set.
    EXPECT_EQ(mapper.FirstADTS().adts_variable_header.frame_length, 300u);
    TAACMap first{};
    ASSERT_TRUE(mapper.GetMapRecord(0, first));
    EXPECT_EQ(first.Profile, 1);
    EXPECT_EQ(first.SamplingFreqIdx, 4);
    EXPECT_EQ(first.ChannelConf, 2);
    EXPECT_EQ(first.FrameLength, 300);
}

TEST(AACMapperFile, MissingFileIsRefused)
{
    TAACMapperThread mapper;
    EXPECT_FALSE(mapper.SetAACMapperFile(TempFolder() + "fs_core_no_such_file.aac", 0, 0));
    // A refused file must not leave the mapper looking finished.
    EXPECT_FALSE(mapper.Finished());
}

// A header whose frame_length is below the header size would stall a scan that steps by it.
// A regular file that opens for anyone, root included, and whose read at offset 0 fails (EIO:
// nothing is mapped there): the worker ends without claiming the map finished.
TEST(AACMapperFile, AReadFailureEndsTheWorkerUnfinished)
{
    TAACMapperThread mapper;
    // Maps only bytes 0 to 4096 of the process's own memory file; the worker has to terminate with
    // no records and without Finished.
    EXPECT_FALSE(MapAndWait(mapper, "/proc/self/mem", 0, 4096));
    EXPECT_TRUE(mapper.Terminated());
    EXPECT_FALSE(mapper.Finished());
    EXPECT_EQ(mapper.MapCount(), 0);
}

TEST(AACMapperFile, ShortFrameLengthNeverStallsAScan)
{
    Bytes stream = MakeStream({300, 300});
    for (int length : {0, 3, 6}) {
        FrameLayout bad;
        bad.Length = length;
        Append(stream, MakeFrame(bad));
    }
    Append(stream, MakeStream({300, 300}));
    TempFile file("mapper_short_length.aac", stream);
    // The three short frames take 21 bytes together, so the frames after them start at 621 and
    // 921.
    const std::vector<int64_t> expected = {0, 300, 621, 921};

    TAACMapperThread fileMapper;
    ASSERT_TRUE(MapAndWait(fileMapper, file.Path()));
    EXPECT_EQ(MappedOffsets(fileMapper), expected);

    TAACMapperThread memoryMapper;
    // The memory mode must give the same offsets; like the other memory tests, this one expects
    // AddMemoryBlock to return false for a block it accepts.
    EXPECT_FALSE(memoryMapper.AddMemoryBlock(stream.data(), int32_t(stream.size()), true));
    EXPECT_EQ(MappedOffsets(memoryMapper), expected);

    TAACMap next{};
    // A search starting at 600, the first short frame, must skip to 621.
    ASSERT_TRUE(fileMapper.FindAACNextFrame(600, next, true));
    EXPECT_EQ(next.Offset, 621);
}

// Frames around the end of the first 20 MiB block: one running past it, and frames whose header
// (or its CRC) starts in the block's last bytes.
TEST(AACMapperFile, FramesAtTheBlockEndAreMappedOnce)
{
    struct Case {
        int64_t FromBlockEnd;
        int Length;
        bool Crc;
    };
    // FromBlockEnd is how many bytes before kBlock the frame starts: 9 with a CRC ends the 9-byte
    // header exactly at the block end and 8 crosses it by one byte; 7 and 6 do the same for the
    // 7-byte header; 100 with length 400 runs 300 bytes into the next block.
    const Case cases[] = {{100, 400, false}, {9, 300, true}, {8, 300, true}, {7, 300, false},
                          {6, 300, false},   {3, 300, true}, {1, 300, false}};
    for (const Case& c : cases) {
        const Bytes head = MakeStream({300, 300, 300});
        FrameLayout boundary;
        boundary.Length = c.Length;
        boundary.ProtectionAbsent = !c.Crc;
        const int64_t at = kBlock - c.FromBlockEnd;
        TempFile file("mapper_block_end.aac", head);
        file.WriteAt(at, MakeFrame(boundary));
        // The bytes between offset 900 and at are whatever WriteAt leaves there, and the expected
        // list treats them as holding no frame.
        file.WriteAt(at + c.Length, MakeStream({300, 300}));

        TAACMapperThread mapper;
        ASSERT_TRUE(MapAndWait(mapper, file.Path()));
        const std::vector<int64_t> expected = {0, 300, 600, at, at + c.Length, at + c.Length + 300};
        EXPECT_EQ(MappedOffsets(mapper), expected) << "frame " << c.FromBlockEnd << " bytes before the block end";

        TAACMap found{};
        // From 900, the end of the head, the search has to cross that stretch to reach the frame
        // at the block end, and searching back from the frame's end has to find the same frame.
        ASSERT_TRUE(mapper.FindAACNextFrame(900, found, true));
        EXPECT_EQ(found.Offset, at);
        ASSERT_TRUE(mapper.FindAACPrevFrame(at + c.Length, found));
        EXPECT_EQ(found.Offset, at);
    }
}

// Offsets beyond 4 GiB in a sparse file, mapped from a start position past 4 GiB.
TEST(AACMapperFile, OffsetsBeyondFourGigabytes)
{
    // far is 2^32 + 12345; mapping from far - 1000 leaves the three head frames out, which is why
    // TotalFrameSize is 500 + 400 + 300 = 1200.
    const int64_t far = (int64_t(1) << 32) + 12345;
    TempFile file("mapper_4g.aac", MakeStream({300, 300, 300}));
    file.WriteAt(far, MakeStream({500, 400, 300}));

    TAACMapperThread mapper;
    ASSERT_TRUE(MapAndWait(mapper, file.Path(), far - 1000));
    EXPECT_EQ(MappedOffsets(mapper), (std::vector<int64_t>{far, far + 500, far + 900}));

    TAACMap r{};
    // far + 1 lies inside the first far frame, so the next record is the one at far + 500.
    ASSERT_TRUE(mapper.GetAACNextMapRecord(far + 1, r, true));
    EXPECT_EQ(r.Offset, far + 500);
    int32_t index = -1;
    ASSERT_TRUE(mapper.GetAACMapRecordIndex(far + 900, index));
    EXPECT_EQ(index, 2);
    // With include false, the frame at far itself is passed over.
    ASSERT_TRUE(mapper.FindAACNextFrame(far, r, false));
    EXPECT_EQ(r.Offset, far + 500);
    ASSERT_TRUE(mapper.FindAACPrevFrame(far + 900, r));
    EXPECT_EQ(r.Offset, far + 500);
    TFrameAnalysis a{};
    ASSERT_TRUE(mapper.AnalyzeFrames(a));
    EXPECT_EQ(a.TotalFrameSize, 1200);
}

TEST(AACMapperFile, EndPositionLimitsTheRange)
{
    TempFile file("mapper_range.aac", MakeStream({300, 300, 300, 300, 300}));
    TAACMapperThread mapper;
    // With start 300 and end 900, the frame starting at the end position 900 is not mapped.
    ASSERT_TRUE(MapAndWait(mapper, file.Path(), 300, 900));
    EXPECT_EQ(MappedOffsets(mapper), (std::vector<int64_t>{300, 600}));
}

TEST(AACMapperLookups, NextPreviousAndIndex)
{
    const std::vector<int> lengths = {300, 310, 320, 330};
    TempFile file("mapper_lookups.aac", MakeStream(lengths));
    // Running sums of the lengths: 0, 300, 300 + 310 = 610, 610 + 320 = 930.
    const int64_t off[] = {0, 300, 610, 930};
    TAACMapperThread mapper;
    ASSERT_TRUE(MapAndWait(mapper, file.Path()));

    struct Case {
        const char* Name;
        int64_t Offset;
        bool Include;
        bool Found;
        int64_t Expected;
    };
    // As expected here, an offset inside a frame gives the next frame's start, an offset before
    // the first frame gives the first frame, and a lookup at the last mapped offset finds nothing
    // even with include.
    const Case next[] = {
        {"at k, include", off[1], true, true, off[1]},   {"at k, exclude", off[1], false, true, off[2]},
        {"inside k", off[1] + 5, true, true, off[2]},    {"at last mapped", off[3], true, false, 0},
        {"beyond", off[3] + 100, true, false, 0},        {"before first", -10, true, true, off[0]},
    };
    for (const Case& c : next) {
        TAACMap r{};
        EXPECT_EQ(mapper.GetAACNextMapRecord(c.Offset, r, c.Include), c.Found) << c.Name;
        if (c.Found) {
            EXPECT_EQ(r.Offset, c.Expected) << c.Name;
        }
    }
    // Excluding at a frame's start gives the frame before it, while including gives the frame
    // itself; past the last frame the lookup succeeds only because the file map is finished.
    const Case prev[] = {
        {"at k, exclude end", off[2], false, true, off[1]},
        {"at k, include end", off[2], true, true, off[2]},
        {"inside k", off[2] + 5, false, true, off[2]},
        {"frame 0, exclude", 0, false, true, 0},
        {"frame 0, include", 0, true, true, 0},
        {"last, include end", off[3], true, false, 0},
        {"beyond, finished", off[3] + 1000, false, true, off[3]},
    };
    for (const Case& c : prev) {
        TAACMap r{};
        EXPECT_EQ(mapper.GetAACPrevMapRecord(c.Offset, r, c.Include), c.Found) << c.Name;
        if (c.Found) {
            EXPECT_EQ(r.Offset, c.Expected) << c.Name;
        }
    }
    int32_t index = -1;
    ASSERT_TRUE(mapper.GetAACMapRecordIndex(off[2], index));
    EXPECT_EQ(index, 2);
    // The index lookup matches exact frame offsets only; one byte past a frame's start fails.
    EXPECT_FALSE(mapper.GetAACMapRecordIndex(off[2] + 1, index));
}

TEST(AACMapperLookups, PreviousBeyondTheMapNeedsAFinishedMap)
{
    const Bytes stream = MakeStream({300, 300, 300});
    TAACMapperThread mapper;
    mapper.AddMemoryBlock(stream.data(), int32_t(stream.size()), false);
    TAACMap r{};
    // Before the final empty block the map is not finished, so an offset past it has no previous
    // record.
    EXPECT_FALSE(mapper.GetAACPrevMapRecord(100000, r, false));
    mapper.AddMemoryBlock(nullptr, 0, true);
    ASSERT_TRUE(mapper.GetAACPrevMapRecord(100000, r, false));
    EXPECT_EQ(r.Offset, 600);
}

// The searches read a small window first and widen it up to a block: a frame far from the offset,
// or one whose header crosses a window's edge, is found as if the whole block were read.
TEST(AACMapperSearch, DirectSearchesReadTheFile)
{
    struct Case {
        const char* Name;
        bool Forward;
        int64_t Offset;
        bool Include;
        bool Found;
        int64_t Expected;
    };
    struct Stream {
        Bytes Content;
        std::vector<Case> Cases;
    };
    // Frames at 0 and 300, 200000 bytes of junk, B, 100000 bytes of junk, C.
    Bytes gapped = MakeStream({300, 310});
    gapped.resize(gapped.size() + 200000, 0);
    const int64_t b = int64_t(gapped.size());
    Append(gapped, MakeStream({320}));
    gapped.resize(gapped.size() + 100000, 0);
    const int64_t c = int64_t(gapped.size());
    Append(gapped, MakeStream({300}));
    constexpr int64_t window = TAACMapperThread::SearchWindow;
    // The window cases place offsets around SearchWindow: from b - window + 3 the first forward
    // window ends 3 bytes into B's header, and from b + window + 3 going back, B starts 3 bytes
    // below the first window.
    const Stream streams[] = {
        {MakeStream({300, 310, 320}),
         {{"next from k, exclude", true, 300, false, true, 610},
          {"next from k, include", true, 300, true, true, 300},
          {"next inside k", true, 301, true, true, 610},
          {"next from last", true, 610, false, false, 0},
          {"next beyond the end", true, 5000, true, false, 0},
          {"previous from k", false, 610, false, true, 300},
          {"previous inside k", false, 620, false, true, 610},
          {"previous from 3", false, 3, false, false, 0}}},
        {gapped,
         {{"next across three windows of junk", true, 301, true, true, b},
          {"next: the first window ends inside the header", true, b - window + 3, true, true, b},
          {"next after a gap wider than the first window", true, b + 1, true, true, c},
          {"previous back to the file's start", false, b, false, true, 300},
          {"previous: the frame sits just below the first window", false, b + window + 3, false, true, b},
          {"previous over a gap wider than the first window", false, c, false, true, b}}},
    };
    for (const Stream& stream : streams) {
        TempFile file("mapper_search.aac", stream.Content);
        TAACMapperThread mapper;
        ASSERT_TRUE(mapper.SetAACMapperFile(file.Path(), 0, 0));
        for (const Case& k : stream.Cases) {
            TAACMap r{};
            const bool found =
                k.Forward ? mapper.FindAACNextFrame(k.Offset, r, k.Include) : mapper.FindAACPrevFrame(k.Offset, r);
            EXPECT_EQ(found, k.Found) << k.Name;
            if (k.Found) {
                EXPECT_EQ(r.Offset, k.Expected) << k.Name;
            }
        }
    }
}

TEST(AACMapperStatistics, ComputesSizesRatesAndDuration)
{
    const Bytes stream = MakeStream({500, 300, 400});
    TAACMapperThread mapper;
    {
        // The capture has to be active while AnalyzeFrames runs so that its error line can be
        // checked.
        LogCapture log;
        TFrameAnalysis a{};
        mapper.AddMemoryBlock(stream.data(), int32_t(stream.size()), false);
        // Memory mode without the final block is not finished, so the statistics are refused.
        EXPECT_FALSE(mapper.AnalyzeFrames(a));
        EXPECT_TRUE(log.Contains("Error in TAACMapperThread.AnalyzeFrames - file is not mapped."));
    }
    mapper.AddMemoryBlock(nullptr, 0, true);
    TFrameAnalysis a{};
    ASSERT_TRUE(mapper.AnalyzeFrames(a));
    // k is frames per second at 44100 Hz, as the 1024-sample frames are counted here; the average
    // rate is 400 * 8 * k, about 137812.5 bit/s.
    const double k = 44100.0 / 1024.0;
    EXPECT_EQ(a.AvgFrameSize, 400);
    EXPECT_EQ(a.MaxFrameSize, 500);
    EXPECT_EQ(a.MinFrameSize, 300);
    EXPECT_EQ(a.TotalFrameSize, 1200);
    EXPECT_EQ(a.TotalFrameCount, 3);
    EXPECT_DOUBLE_EQ(a.AvgBitRate, 400 * 8 * k);
    EXPECT_DOUBLE_EQ(a.MaxBitRate, 500 * 8 * k);
    EXPECT_DOUBLE_EQ(a.MinBitRate, 300 * 8 * k);
    EXPECT_DOUBLE_EQ(a.TotalDuration, 3 * 1024 / 44100.0);
}

TEST(AACMapperStatistics, AverageRoundsHalfToEven)
{
    struct Case {
        std::vector<int> Lengths;
        int32_t Average;
    };
    // The means are 400.5, 401.5 and 401: the halves go to the even neighbours 400 and 402, and
    // 401 stays as it is.
    const Case cases[] = {{{400, 401}, 400}, {{401, 402}, 402}, {{400, 402}, 401}};
    for (const Case& c : cases) {
        const Bytes stream = MakeStream(c.Lengths);
        TAACMapperThread mapper;
        mapper.AddMemoryBlock(stream.data(), int32_t(stream.size()), true);
        TFrameAnalysis a{};
        ASSERT_TRUE(mapper.AnalyzeFrames(a));
        EXPECT_EQ(a.AvgFrameSize, c.Average);
    }
}

TEST(AACMapperStatistics, SevenThousandThreeHundredFiftyHertzHasRates)
{
    const Bytes stream = ReadFixture("lc_rate_7350_stereo.aac");
    ASSERT_FALSE(stream.empty());
    TAACMapperThread mapper;
    mapper.AddMemoryBlock(stream.data(), int32_t(stream.size()), true);
    TFrameAnalysis a{};
    ASSERT_TRUE(mapper.AnalyzeFrames(a));
    EXPECT_EQ(a.TotalFrameCount, 19);
    // 19 frames of 1024 samples at 7350 Hz come to about 2.647 s.
    EXPECT_NEAR(a.TotalDuration, 19 * 1024 / 7350.0, 1e-9);
    EXPECT_GT(a.AvgBitRate, 0);
}

TEST(AACMapperMemory, BlocksOfAnySizeGiveTheFileMap)
{
    const Bytes stream = ReadFixture("junk_between.aac");
    ASSERT_FALSE(stream.empty());
    TempFile file("mapper_memory.aac", stream);
    TAACMapperThread fileMapper;
    ASSERT_TRUE(MapAndWait(fileMapper, file.Path()));
    const std::vector<TAACMap> expected = Records(fileMapper);
    ASSERT_EQ(expected.size(), 131u);

    // With one-byte blocks every header arrives split over seven calls, and the map must still
    // equal the file map.
    for (std::size_t blockSize : {std::size_t(1) << 20, std::size_t(1000), std::size_t(7), std::size_t(1)}) {
        TAACMapperThread mapper;
        for (std::size_t at = 0; at < stream.size(); at += blockSize) {
            const std::size_t n = std::min(blockSize, stream.size() - at);
            ASSERT_FALSE(mapper.AddMemoryBlock(stream.data() + at, int32_t(n), false));
        }
        // Finished stays false until the empty block with the final flag is given.
        EXPECT_FALSE(mapper.Finished());
        ASSERT_FALSE(mapper.AddMemoryBlock(nullptr, 0, true));
        EXPECT_TRUE(mapper.Finished());
        EXPECT_TRUE(SameRecords(Records(mapper), expected)) << "blocks of " << blockSize;
    }
}

// The first frame fixes the index; a truncated last frame is mapped from its header as in file mode.
TEST(AACMapperMemory, FirstFrameFixesIndexAndTruncatedLastFrameIsKept)
{
    Bytes stream = Junk(10);
    // Offsets 10 and 310 take index 3; the frame at 610 with index 5 is left out; the last frame
    // at 910 loses 100 bytes and is still mapped.
    Append(stream, MakeStream({300, 300}, 3));
    Append(stream, MakeStream({300}, 5));
    Append(stream, MakeStream({300}, 3));
    stream.resize(stream.size() - 100);
    TempFile file("mapper_truncated.aac", stream);

    TAACMapperThread memory;
    memory.AddMemoryBlock(stream.data(), int32_t(stream.size()), true);
    EXPECT_EQ(memory.SamplingFrequencyIndex(), 3);
    EXPECT_EQ(MappedOffsets(memory), (std::vector<int64_t>{10, 310, 910}));

    TAACMapperThread fileMapper;
    ASSERT_TRUE(MapAndWait(fileMapper, file.Path()));
    EXPECT_TRUE(SameRecords(Records(memory), Records(fileMapper)));
}

TEST(AACMapperMemory, OneBlockLargerThanTheBuffer)
{
    // About 50 frames of 8000 bytes, some 400000 bytes, more than one block, all passed in a
    // single call.
    const int frames = int(kBlock / 8000) + 50;
    const Bytes stream = MakeStream(std::vector<int>(std::size_t(frames), 8000));
    TAACMapperThread mapper;
    ASSERT_FALSE(mapper.AddMemoryBlock(stream.data(), int32_t(stream.size()), true));
    EXPECT_EQ(mapper.MapCount(), frames);
}

// Random streams of frames, junk and false syncs: file mode, memory mode in random block sizes and
// the chain of forward searches must all find the same frames.
TEST(AACMapperMemory, RandomStreamsMapAlikeInEveryMode)
{
    // Twelve fixed seeds keep each random stream the same from run to run.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Bytes stream = MakeStream({400});
        while (stream.size() < 60000) {
            switch (uniform(0, 3)) {
            case 0:
            case 1: {
                FrameLayout s;
                s.Length = uniform(7, 2000);
                s.ProtectionAbsent = uniform(0, 1) == 1;
                // Lengths are raised to the header size, 9 with a CRC and 7 without, so no frame
                // is shorter than its own header.
                s.Length = std::max(s.Length, s.ProtectionAbsent ? 7 : 9);
                Append(stream, MakeFrame(s));
                break;
            }
            case 2:
                for (int i = uniform(0, 300); i > 0; --i)
                    stream.push_back(uint8_t(uniform(0, 255)));
                break;
            default: // a false sync with random header bytes
                stream.push_back(0xFF);
                // The sync byte, a second byte with its top bits set and five random bytes form a
                // 7-byte header that may or may not be taken as a frame; every mode must decide
                // the same way.
                stream.push_back(uint8_t(0xF0 | uniform(0, 15)));
                for (int i = 0; i < 5; ++i)
                    stream.push_back(uint8_t(uniform(0, 255)));
                break;
            }
        }
        TempFile file("mapper_random.aac", stream);
        TAACMapperThread fileMapper;
        ASSERT_TRUE(MapAndWait(fileMapper, file.Path()));
        const std::vector<TAACMap> expected = Records(fileMapper);
        ASSERT_GT(expected.size(), 10u);

        TAACMapperThread memory;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min(std::size_t(uniform(1, 5000)), stream.size() - at);
            memory.AddMemoryBlock(stream.data() + at, int32_t(n), false);
            at += n;
        }
        memory.AddMemoryBlock(nullptr, 0, true);
        EXPECT_TRUE(SameRecords(Records(memory), expected)) << "seed " << seed;

        std::vector<TAACMap> searched;
        TAACMap r{};
        // The chain starts at 0 including that offset, then moves on from each found frame
        // excluding it, so it steps from frame to frame as the file map does.
        for (bool found = fileMapper.FindAACNextFrame(0, r, true); found;
             found = fileMapper.FindAACNextFrame(r.Offset, r, false))
            searched.push_back(r);
        EXPECT_TRUE(SameRecords(searched, expected)) << "seed " << seed;
    }
}

TEST(AACMapperFramesList, FollowsTheMapWhileMapping)
{
    // 20000 frames of 371 bytes, 7420000 bytes in all, so that mapping lasts long enough to be
    // watched.
    const Bytes stream = MakeStream(std::vector<int>(20000, 371));
    TempFile file("mapper_frames_list.aac", stream);
    TAACMapperThread mapper;
    ASSERT_TRUE(mapper.SetAACMapperFile(file.Path(), 0, 0));
    std::size_t seen = 0;
    const std::vector<TFrameListItem>* list = nullptr;
    const Deadline deadline;
    bool ended = false; // the worker had ended before the last look at the list
    // ended is taken before the list is read, so one more look is allowed after the worker has
    // terminated; if the list is still not ready after that look, the test fails.
    while (!mapper.FramesListReady().load()) {
        ASSERT_FALSE(ended) << "the frames list is not ready after the worker ended "
                            << (mapper.Finished() ? "finished" : "without finishing");
        ASSERT_FALSE(deadline.Passed()) << "the mapper's worker did not end within 60 s";
        ended = mapper.Terminated();
        ASSERT_TRUE(mapper.GetAACFramesList(list));
        ASSERT_GE(list->size(), seen);
        seen = list->size();
        TAACMap r{};
        mapper.GetAACNextMapRecord(0, r, true);
        // Each pass also reads a record and ticks the frame-parse timer by hand, and between looks
        // the list may only grow.
        mapper.FrameParseTimerTick();
    }
    ASSERT_TRUE(mapper.GetAACFramesList(list));
    ASSERT_EQ(list->size(), 20000u);
    EXPECT_EQ((*list)[19999].Offset, int64_t(19999) * 371);
    EXPECT_EQ((*list)[19999].Size, 371);
    EXPECT_FALSE(mapper.FrameParseTimerEnabled());
    // The map may use at most 16 bytes per frame.
    EXPECT_LE(mapper.MapMemoryBytes() / 20000, 16u);
}

TEST(AACMapperFramesList, RecordsReadInBatchesWhileMapping)
{
    TempFile file("mapper_batches.aac", MakeStream(std::vector<int>(20000, 371)));
    TAACMapperThread mapper;
    ASSERT_TRUE(mapper.SetAACMapperFile(file.Path(), 0, 0));
    std::vector<TAACMap> batch(4096);
    int64_t read = 0;
    const Deadline deadline;
    // Keeps reading while the worker runs and after it ends, until every mapped record has been
    // read.
    while (!mapper.Terminated() || read < mapper.MapCount()) {
        ASSERT_FALSE(deadline.Passed()) << "the mapper's worker did not end within 60 s (" << read << " records read)";
        const int64_t n = mapper.GetMapRecords(read, int64_t(batch.size()), batch.data());
        for (int64_t i = 0; i < n; ++i)
            ASSERT_EQ(batch[std::size_t(i)].Offset, (read + i) * 371);
        read += n;
    }
    EXPECT_EQ(read, 20000);
    // A range running past the end is cut short to the 10 records left; a negative start or one at
    // the count gives 0.
    EXPECT_EQ(mapper.GetMapRecords(19990, 100, batch.data()), 10);
    EXPECT_EQ(batch[9].FrameLength, 371);
    EXPECT_EQ(mapper.GetMapRecords(-1, 10, batch.data()), 0);
    EXPECT_EQ(mapper.GetMapRecords(20000, 10, batch.data()), 0);
}

TEST(AACMapperLifecycle, DestroyStopsAWorkerInTheMiddleOfABlock)
{
    // Every byte 0xFF: each position is a sync candidate, so the scan is as slow as it gets.
    TempFile file("mapper_destroy.aac", Bytes(std::size_t(kBlock) + 1000, 0xFF));
    auto mapper = std::make_unique<TAACMapperThread>();
    ASSERT_TRUE(mapper->SetAACMapperFile(file.Path(), 0, 0));
    // In the middle: the worker has gone past the first piece it read.
    const Deadline deadline;
    // StartPosition leaving 0 is taken as the sign that the worker has moved past its first piece.
    while (mapper->StartPosition() == 0 && !mapper->Terminated()) {
        ASSERT_FALSE(deadline.Passed()) << "the mapper's worker did not get past its first piece within 60 s";
        std::this_thread::yield();
    }
    // A destructor that hangs cannot be recovered from: the process ends, saying why.
    auto destroyed = std::async(std::launch::async, [&mapper] { mapper.reset(); });
    if (destroyed.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "destroying the mapper did not stop its worker within 60 s";
        // std::_Exit does not flush stdio buffers, so they are flushed first to keep the failure
        // message.
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

TEST(AACMapStore, PackedRecordsKeepEveryField)
{
    AACMapStore store;
    const int64_t far = int64_t(1) << 45; // beyond one chunk's distance range
    const TAACMap records[] = {
        {0, 0, 0, 0, 7}, {(int64_t(1) << 32) + 3, 3, 15, 7, 8191}, {far, 1, 4, 2, 368}, {far + 368, 2, 12, 0, 100}};
    for (const TAACMap& r : records)
        store.Append(r);
    ASSERT_EQ(store.Count(), 4);
    for (int64_t i = 0; i < 4; ++i) {
        const TAACMap r = store.At(i);
        EXPECT_EQ(r.Offset, records[i].Offset);
        EXPECT_EQ(r.Profile, records[i].Profile);
        EXPECT_EQ(r.SamplingFreqIdx, records[i].SamplingFreqIdx);
        EXPECT_EQ(r.ChannelConf, records[i].ChannelConf);
        EXPECT_EQ(r.FrameLength, records[i].FrameLength);
    }
    // LowerBound gives the first record at or after the offset, UpperBound the first after it; far
    // + 369 lies past every record, so it gives the count, 4.
    EXPECT_EQ(store.LowerBound(far), 2);
    EXPECT_EQ(store.UpperBound(far), 3);
    EXPECT_EQ(store.LowerBound(far + 369), 4);
    EXPECT_EQ(store.LowerBound(-1), 0);
}

TEST(AACMapStore, BoundsAcrossChunks)
{
    AACMapStore store;
    // Two full chunks and ten records more, so the checked indices include each side of a chunk
    // boundary.
    const int64_t n = int64_t(AACMapStore::ChunkRecords) * 2 + 10;
    for (int64_t i = 0; i < n; ++i)
        store.Append({i * 10, 1, 4, 2, 10});
    for (int64_t i : {int64_t(0), int64_t(AACMapStore::ChunkRecords) - 1, int64_t(AACMapStore::ChunkRecords), n - 1}) {
        EXPECT_EQ(store.At(i).Offset, i * 10);
        EXPECT_EQ(store.LowerBound(i * 10), i);
        EXPECT_EQ(store.UpperBound(i * 10), i + 1);
        // An offset 5 below a record's offset falls between records and must give that record's
        // index.
        EXPECT_EQ(store.LowerBound(i * 10 - 5), i);
    }
    int64_t visited = 0;
    // Starting at n - 5 visits exactly the last five records.
    store.ForEachFrom(n - 5, [&](const TAACMap&) { ++visited; });
    EXPECT_EQ(visited, 5);
    // Copies across a chunk's end, and stops at the last record.
    const int64_t from = int64_t(AACMapStore::ChunkRecords) - 3;
    std::vector<TAACMap> copied(8);
    ASSERT_EQ(store.CopyRange(from, 8, copied.data()), 8);
    for (int64_t i = 0; i < 8; ++i)
        EXPECT_EQ(copied[std::size_t(i)].Offset, (from + i) * 10);
    EXPECT_EQ(store.CopyRange(n - 2, 8, copied.data()), 2);
    EXPECT_EQ(copied[1].Offset, (n - 1) * 10);
    EXPECT_EQ(store.CopyRange(n, 8, copied.data()), 0);
    // At most 9 bytes per record, the packed form being checked.
    EXPECT_LE(store.MemoryBytes() / std::size_t(n), 9u);
}
