/*
 * Unit tests for the engine's internals below the library exports: ADTS header parsing, the
 * sampling frequency table, the frame search that finds and judges candidate headers, the growing
 * or fixed CDataBuffer, and the CAACVal scanner that splits a stream into frames. Scan drives the
 * scanner as the engine does, appending pieces, taking and releasing each frame, and reading the
 * junk left at the end. This lets the same stream, cut into many piece sizes, be compared against
 * one expected split. LogCapture collects debug log lines while it lives, so tests can assert
 * exact error messages.
 */
#include "AdtsStreamBuilder.h"
#include "CAACVal.h"
#include "CDataBuffer.h"
#include "LogDebugMessage.h"
#include "adts_frame.h"
#include "frame_search.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessaly;

namespace {

// Installs the debug log hook on construction and clears it on destruction, so the captured lines
// cover only the test's scope.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture()
    {
        SetDebugLogHook([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { SetDebugLogHook({}); }
};

TEST(AdtsFrame, DecodesEveryField)
{
    // Worked decode: 0x50 gives profile 1 and sampling index 4, and the low bits of 0x80 give
    // channel configuration 2. frame_length is (0x80 & 3) << 11 | 0x2E << 3 | 0x1F >> 5 = 368. The
    // low five bits of 0x1F and the top six of 0xFC make buffer fullness 0x7FF, and 0xFC & 3 gives
    // no extra raw data blocks.
    const uint8_t bytes[] = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x1F, 0xFC};
    Tadts_frame frame{};
    ASSERT_TRUE(parse_adts_frame(bytes, 7, frame));
    const auto& f = frame.adts_fixed_header;
    const auto& v = frame.adts_variable_header;
    EXPECT_EQ(f.syncword, 0xFFFu);
    EXPECT_EQ(f.ID, 0u);
    EXPECT_EQ(f.layer, 0u);
    EXPECT_EQ(f.protection_absent, 1u);
    EXPECT_EQ(f.profile, 1u);
    EXPECT_EQ(f.sampling_frequency_index, 4u);
    EXPECT_EQ(f.channel_configuration, 2u);
    EXPECT_EQ(v.frame_length, 368u);
    EXPECT_EQ(v.adts_buffer_fullness, 0x7FFu);
    EXPECT_EQ(v.number_of_raw_data_blocks_in_frame, 0u);
    EXPECT_EQ(frame.adts_error_check.crc_check, 0u);
}

TEST(AdtsFrame, NeedsTheCrcOnlyForOneRawDataBlock)
{
    LogCapture log;
    // 0xF0 clears protection_absent, so the header needs 9 bytes with its crc_check; 8 bytes fail
    // and log once.
    const uint8_t crc[] = {0xFF, 0xF0, 0x50, 0x80, 0x2E, 0x1F, 0xFC, 0x12, 0x34};
    Tadts_frame frame{};
    EXPECT_FALSE(parse_adts_frame(crc, 8, frame));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "tsv: Error in parse_adts_frame - insufficient memory.");
    ASSERT_TRUE(parse_adts_frame(crc, 9, frame));
    EXPECT_EQ(frame.adts_error_check.crc_check, 0x1234u);

    // With more than one raw data block the header is parsed from 7 bytes without reading a
    // crc_check; 6 bytes still fail.
    const uint8_t blocks[] = {0xFF, 0xF0, 0x50, 0x80, 0x2E, 0x1F, 0xFF}; // three more raw data blocks
    EXPECT_TRUE(parse_adts_frame(blocks, 7, frame));
    EXPECT_EQ(frame.adts_variable_header.number_of_raw_data_blocks_in_frame, 3u);
    EXPECT_FALSE(parse_adts_frame(blocks, 6, frame));
}

TEST(AdtsFrame, SamplingFrequencies)
{
    EXPECT_EQ(get_sampling_frequency(0), 96000);
    EXPECT_EQ(get_sampling_frequency(4), 44100);
    EXPECT_EQ(get_sampling_frequency(11), 8000);
    // Indexes 12 to 15 have no frequency and map to 0.
    EXPECT_EQ(get_sampling_frequency(12), 0);
    EXPECT_EQ(get_sampling_frequency(15), 0);
}

TEST(FrameSearch, JudgesCandidates)
{
    struct Case {
        const char* name;
        Bytes data;
        frame_search result;
        int32_t offset;
        bool start_code; // what the start code scan alone says
    };
    const Bytes header = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x1F, 0xFC};
    // Overwrites the header's leading bytes with first and cuts the result to keep bytes.
    auto with = [&](std::initializer_list<uint8_t> first, size_t keep = 7) {
        Bytes b = header;
        std::copy(first.begin(), first.end(), b.begin());
        b.resize(keep);
        return b;
    };
    // In the start_code column, the start code scan rejects a non-zero layer (0xF3), a broken sync
    // (0xE1) and sampling index 12 (0x70 holds index bits 1100). It accepts ID 1 (0xF9) and
    // profile 3 (0xD0), which only find_valid_aac_frame refuses. A header short of its 7 bytes, or
    // of 9 with a crc_check, is cut at its start; a trailing FF or FF F1 is cut at offset 3, while
    // a trailing FF F9 is not_found.
    const Case cases[] = {
        {"frame start", header, frame_search::found, 0, true},
        {"after junk", [&] { Bytes b{0x00, 0xFF, 0x12}; Append(b, header); return b; }(), frame_search::found, 3,
         true},
        {"MPEG-2 id", with({0xFF, 0xF9}), frame_search::not_found, 0, true},
        {"layer 1", with({0xFF, 0xF3}), frame_search::not_found, 0, false},
        {"incomplete sync", with({0xFF, 0xE1}), frame_search::not_found, 0, false},
        {"reserved profile", with({0xFF, 0xF1, 0xD0}), frame_search::not_found, 0, true},
        {"index 12", with({0xFF, 0xF1, 0x70}), frame_search::not_found, 0, false},
        {"header cut", with({}, 6), frame_search::cut, 0, true},
        {"crc cut", [&] { Bytes b = with({0xFF, 0xF0}); b.push_back(0); return b; }(), frame_search::cut, 0, true},
        {"lone FF at end", {0x00, 0x00, 0x00, 0xFF}, frame_search::cut, 3, false},
        {"FF F1 at end", {0x00, 0x00, 0x00, 0xFF, 0xF1}, frame_search::cut, 3, false},
        {"FF F9 at end", {0x00, 0x00, 0x00, 0xFF, 0xF9}, frame_search::not_found, 0, false},
        {"no sync", Bytes(64, 0x11), frame_search::not_found, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t offset = -1;
        const auto result = find_valid_aac_frame(c.data.data(), static_cast<int32_t>(c.data.size()), 0, &offset);
        EXPECT_EQ(result, c.result);
        // The offset is compared only when a candidate was found or cut.
        if (c.result != frame_search::not_found) {
            EXPECT_EQ(offset, c.offset);
        }
        int32_t code = -1;
        EXPECT_EQ(find_next_aac_start_code(c.data.data(), static_cast<int32_t>(c.data.size()), &code), c.start_code);
    }
}

TEST(FrameSearch, RefusesInvalidArguments)
{
    LogCapture log;
    int32_t offset = 0;
    const uint8_t one[] = {0xFF};
    EXPECT_FALSE(find_next_aac_start_code(one, 1, &offset));
    EXPECT_FALSE(find_next_aac_start_code(nullptr, 8, &offset));
    EXPECT_EQ(log.lines, std::vector<std::string>(2, "\nError in find_next_aac_start_code - invalid arguments."));
    // A start offset beyond the one-byte buffer gives not_found.
    EXPECT_EQ(find_valid_aac_frame(one, 1, 5, &offset), frame_search::not_found);
}

TEST(DataBuffer, AppendsDropsAndGrows)
{
    // Capacity 8, allowed to grow. Appending 6 and dropping 4 leaves 5 and 6 pending, and 4 more
    // fit once those move to the front. Then 5 more need 11 bytes, and capacity grows by 5 to 13.
    CDataBuffer buffer(8, false);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(buffer.Append(bytes, 6));
    buffer.Drop(4);
    ASSERT_TRUE(buffer.Append(bytes + 6, 4)); // fits once the pending bytes move to the front
    EXPECT_EQ(buffer.Capacity(), 8);
    EXPECT_EQ(Bytes(buffer.Pending(), buffer.Pending() + buffer.PendingSize()), (Bytes{5, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(buffer.Append(bytes, 5)); // grows by the size of the append
    EXPECT_EQ(buffer.Capacity(), 13);
    EXPECT_EQ(buffer.PendingSize(), 11);
    // Dropping more than is pending empties the buffer.
    buffer.Drop(100);
    EXPECT_EQ(buffer.PendingSize(), 0);

    // A fixed buffer of 4 refuses an append that would bring it to 5 and keeps its 3 pending
    // bytes; null data is refused too.
    CDataBuffer fixed(4, true);
    EXPECT_TRUE(fixed.Append(bytes, 3));
    EXPECT_FALSE(fixed.Append(bytes, 2));
    EXPECT_EQ(fixed.PendingSize(), 3);
    EXPECT_FALSE(fixed.Append(nullptr, 1));
}

// What the scanner makes of a stream: each frame's length and the junk before it, and the junk at the end.
struct ScanResult {
    // Each frame's length and the junk bytes skipped before it.
    std::vector<std::pair<int32_t, int64_t>> frames;
    int64_t end_junk = 0;
    bool operator==(const ScanResult&) const = default;
};

void PrintTo(const ScanResult& r, std::ostream* os)
{
    *os << r.frames.size() << " frames [";
    for (const auto& [length, junk] : r.frames)
        *os << "(" << length << "," << junk << ")";
    *os << "] end junk " << r.end_junk;
}

// Feeds the stream in pieces the way the engine does: the last piece sets the end of stream.
ScanResult Scan(const Bytes& stream, size_t piece)
{
    CAACVal scanner;
    ScanResult result;
    auto take = [&] {
        while (scanner.GetNextAACFrame()) {
            result.frames.emplace_back(scanner.CurrentLength(), scanner.JunkBeforeCurrent());
            scanner.ReleaseAACFrame();
        }
    };
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t n = std::min(piece, stream.size() - at);
        EXPECT_TRUE(scanner.Append(stream.data() + at, static_cast<int32_t>(n)));
        // SetEndOfStream comes before the last piece's frames are taken, because a frame with
        // nothing after it is held until the end is known.
        if (at + n == stream.size())
            scanner.SetEndOfStream();
        take();
    }
    // Repeats the end for an empty stream, where the loop never runs; after a non-empty stream
    // this is a second call, which the expected results require to change nothing.
    scanner.SetEndOfStream();
    take();
    // After the last frame, GetRemainingJunk makes JunkBeforeCurrent report the bytes left at the
    // end.
    scanner.GetRemainingJunk();
    result.end_junk = scanner.JunkBeforeCurrent();
    return result;
}

ScanResult Frames(std::initializer_list<std::pair<int32_t, int64_t>> frames, int64_t end_junk = 0)
{
    return {frames, end_junk};
}

TEST(Scanner, SplitsStreamsTheSameWayWhateverThePieces)
{
    // MakeFrame({}) gives the 100-byte frames expected below.
    const Bytes frame = MakeFrame({});
    // A frame with a complete-looking header inside its payload.
    Bytes with_inner = MakeFrame({.length = 200});
    const uint8_t inner[] = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x1F, 0xFC};
    // A valid-looking header sits at byte 50 of a 200-byte frame, and the expected split still
    // keeps the outer frame whole.
    std::copy(std::begin(inner), std::end(inner), with_inner.begin() + 50);
    // Only the first 120 bytes: the declared 200 bytes run into the next frame, so all 120 are
    // expected as junk before the first real frame.
    const Bytes cut_short(with_inner.begin(), with_inner.begin() + 120);
    const Bytes crc_frame = MakeFrame({.protection_absent = 0});
    // Rewrites frame_length into the header and keeps 10 bytes. A length of 0, 6 or (with a
    // crc_check) 8 is shorter than the header itself, so those 10 bytes become junk before the
    // next frame.
    auto bogus = [](int32_t length, uint32_t protection_absent) {
        Bytes b = MakeFrame({.length = 200, .protection_absent = protection_absent});
        b[3] &= 0xFC;
        b[4] = static_cast<uint8_t>(length >> 3);
        b[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);
        b.resize(10);
        return b;
    };
    // A header declaring 2000 bytes is followed by only 300 bytes of frames to the end, so the
    // stream ends inside the declared length and the 10 bytes are expected as junk.
    const Bytes long_header = [] {
        Bytes b = MakeFrame({.length = 2000});
        b.resize(10);
        return b;
    }();

    struct Case {
        const char* name;
        Bytes stream;
        ScanResult expected;
    };
    // "MPEG-2 frames only" yields no frames and counts all 400 bytes as end junk. "last frame cut"
    // hands out its 60 bytes as a frame, while a 5-byte cut header is end junk.
    const Case cases[] = {
        {"clean", MakeStream(5), Frames({{100, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 0}})},
        {"with crc", MakeStream(3, {.protection_absent = 0}), Frames({{100, 0}, {100, 0}, {100, 0}})},
        {"zeros before", Concat({Bytes(100, 0), MakeStream(3)}), Frames({{100, 100}, {100, 0}, {100, 0}})},
        {"FF bytes before", Concat({Bytes(33, 0xFF), MakeStream(2)}), Frames({{100, 33}, {100, 0}})},
        {"junk between", Concat({frame, Bytes{0xFF, 0xF1, 0x22}, frame, frame}), Frames({{100, 0}, {100, 3}, {100, 0}})},
        {"MPEG-2 frames only", MakeStream(4, {.id = 1}), Frames({}, 400)},
        {"inner header, frame at the declared end", Concat({with_inner, frame, frame}),
         Frames({{200, 0}, {100, 0}, {100, 0}})},
        {"inner header, declared end inside the next frame", Concat({cut_short, MakeStream(5)}),
         Frames({{100, 120}, {100, 0}, {100, 0}, {100, 0}, {100, 0}})},
        {"frame_length 0", Concat({bogus(0, 1), frame, frame}), Frames({{100, 10}, {100, 0}})},
        {"frame_length below the header", Concat({bogus(6, 1), frame, frame}), Frames({{100, 10}, {100, 0}})},
        {"frame_length below the header and crc", Concat({bogus(8, 0), crc_frame, crc_frame}),
         Frames({{100, 10}, {100, 0}})},
        {"3 bytes after the last frame", Concat({MakeStream(3), Bytes(3, 0x22)}),
         Frames({{100, 0}, {100, 0}, {100, 0}}, 3)},
        {"header cut at the end", Concat({MakeStream(2), Bytes(frame.begin(), frame.begin() + 5)}),
         Frames({{100, 0}, {100, 0}}, 5)},
        {"last frame cut", Concat({MakeStream(2), Bytes(frame.begin(), frame.begin() + 60)}),
         Frames({{100, 0}, {100, 0}, {60, 0}})},
        {"stream ends inside a false header's length", Concat({MakeStream(2), long_header, MakeStream(3)}),
         Frames({{100, 0}, {100, 0}, {100, 10}, {100, 0}, {100, 0}})},
        {"a single frame", frame, Frames({{100, 0}})},
        {"four bytes", Bytes{0xFF, 0xF1, 0x50, 0x80}, Frames({}, 4)},
        {"empty", Bytes{}, Frames({}, 0)},
    };
    for (const auto& c : cases) {
        // Pieces of 7, 8 and 9 bytes straddle the 7-byte header and the 9-byte header with
        // crc_check; size + 1 feeds the whole stream at once.
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(8), size_t(9), size_t(64),
                             c.stream.size() + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(Scan(c.stream, piece), c.expected);
        }
    }
}

TEST(Scanner, WaitsForOneByteBeyondAFrameUntilTheEnd)
{
    CAACVal scanner;
    const Bytes frame = MakeFrame({});
    ASSERT_TRUE(scanner.Append(frame.data(), static_cast<int32_t>(frame.size())));
    // The whole 100-byte frame is present but nothing follows it, so it is held until
    // SetEndOfStream.
    EXPECT_FALSE(scanner.GetNextAACFrame());
    scanner.SetEndOfStream();
    ASSERT_TRUE(scanner.GetNextAACFrame());
    EXPECT_EQ(scanner.CurrentLength(), 100);
}

// Only the frames that a trailing tag within reach could still hold wait for more stream: the
// bytes held back stay bounded however long the stream is.
TEST(Scanner, HoldsBackOnlyTheFramesWithinReachOfTheEnd)
{
    // The second argument bounds the reach. After the second piece, 2000 bytes are in: the frame
    // at 900 has 1100 bytes from its start and is handed out, while the one at 1000 has exactly
    // 1000 and waits, so 10 frames are out. Likewise 0 after the first piece and 20 after the
    // third.
    CAACVal scanner(CAACVal::kBufferCapacity, 1000);
    int64_t handed_out = 0;
    for (int piece = 1; piece <= 3; ++piece) {
        const Bytes stream = MakeStream(10);
        ASSERT_TRUE(scanner.Append(stream.data(), static_cast<int32_t>(stream.size())));
        while (scanner.GetNextAACFrame()) {
            ++handed_out;
            scanner.ReleaseAACFrame();
        }
        // Frames at offsets 0, 100, ... are handed out once more than 1000 bytes follow their start.
        EXPECT_EQ(handed_out, std::max(0, piece * 10 - 10)) << "after piece " << piece;
    }
    scanner.SetEndOfStream();
    while (scanner.GetNextAACFrame()) {
        ++handed_out;
        scanner.ReleaseAACFrame();
    }
    EXPECT_EQ(handed_out, 30);
}

// A release without a current frame is logged and ignored, and a second GetNextAACFrame before the
// release is logged and returns false; after the release the next frame is handed out.
TEST(Scanner, ReportsMisuse)
{
    LogCapture log;
    CAACVal scanner;
    const Bytes stream = MakeStream(3);
    ASSERT_TRUE(scanner.Append(stream.data(), static_cast<int32_t>(stream.size())));
    scanner.SetEndOfStream();
    scanner.ReleaseAACFrame();
    ASSERT_TRUE(scanner.GetNextAACFrame());
    EXPECT_FALSE(scanner.GetNextAACFrame());
    scanner.ReleaseAACFrame();
    EXPECT_TRUE(scanner.GetNextAACFrame());
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Error in CAACVal::ReleaseAACFrame - unexpected -  no frame to release.\n",
                             "Error in CAACVal::GetNextAACFrame - unexpected -  the previous frame must be released.\n",
                         }));
}

} // namespace
