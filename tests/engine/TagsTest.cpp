/*
 * Checks how media tags are found and reported. The media_tags probes are called directly on
 * hand-built bytes. Whole streams are also run through CValidator with the fake decoder. Validate
 * makes the fake current, silences the debug log, feeds the bytes in pieces that end at chosen
 * cuts, and reads back the parsed count and every entry with its reason. Parameterised cases
 * compare a single-piece run with runs in pieces of 1, 7 and 64 bytes, so a tag split across
 * AddData calls must give the same entries.
 */
#include "AdtsStreamBuilder.h"
#include "CValidator.h"
#include "FakeDecoder.h"
#include "LogDebugMessage.h"
#include "TagBuilder.h"
#include "MediaTags.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessaly;
using namespace tag_builder;

namespace {

// False frames inside tag data: a scanner that reads the tag as bytes takes them for frames.
Bytes FalseSync()
{
    // Two 20-byte frames from MakeStream, wrapped as the data of a TXXX frame, so the tag holding
    // them contains a real frame pattern.
    return Id3Frame("TXXX", MakeStream(2, {.length = 20}));
}

// One report entry with its reason text. The brace-initialiser in Validate puts Param1 into size
// and Param2 into seconds.
struct TagEntry {
    int32_t frame, type, size;
    int64_t offset;
    double seconds;
    std::string reason;
    bool operator==(const TagEntry&) const = default;
};

// Lets gtest print mismatched entries readably. The labels param1 and param2 show which report
// field each value came from.
void PrintTo(const TagEntry& e, std::ostream* os)
{
    *os << "{frame " << e.frame << ", type " << e.type << ", param1 " << e.size << ", offset " << e.offset
        << ", param2 " << e.seconds << ", " << e.reason << "}";
}

struct RunResult {
    int32_t parsed = 0;
    std::vector<TagEntry> entries;
};

// Every entry of a run over bytes handed over in pieces that end at the given cuts (and at the end).
RunResult Validate(const Bytes& bytes, std::vector<size_t> cuts)
{
    FakeDecoder fake;
    FakeDecoder::Current() = &fake;
    SetDebugLogHook([](std::string_view) {});
    RunResult run;
    {
        // Built inside its own block, so it is destroyed before the log hook and the current
        // decoder are cleared below.
        CValidator engine(&FakeDecoder::Open);
        EXPECT_EQ(engine.InitializeValidator(), 0);
        // The end of the bytes is the last cut, so the final AddData call always carries the
        // end-of-stream flag. With no cuts, the stream goes in as one piece.
        cuts.push_back(bytes.size());
        // p is where the current piece starts. Each piece runs from the previous cut up to this
        // one.
        for (size_t p = 0; size_t cut : cuts) {
            engine.AddData(bytes.data() + p, static_cast<int32_t>(cut - p), cut == bytes.size());
            p = cut;
        }
        engine.GetParsedFramesCount(&run.parsed);
        int32_t count = 0;
        engine.GetCorruptedFramesCount(&count);
        for (uint32_t i = 0; i < uint32_t(count); ++i) {
            vector_element e{};
            engine.GetCorruptedFramesReport(i, e);
            // A reason longer than 63 characters comes back cut to fit this buffer.
            char reason[64] = {};
            engine.GetCorruptedFrameReason(i, reason, sizeof reason);
            run.entries.push_back({e.StreamFrameIndex, e.ReportType, e.Param1, e.Offset, e.Param2, reason});
        }
    }
    SetDebugLogHook({});
    FakeDecoder::Current() = nullptr;
    return run;
}

// Cuts fall at every multiple of piece below the size. For example, 250 bytes in pieces of 100 are
// cut at 100 and 200. A piece at least as long as the bytes gives no cut and a single call.
RunResult Validate(const Bytes& bytes, size_t piece)
{
    std::vector<size_t> cuts;
    for (size_t p = piece; p < bytes.size(); p += piece)
        cuts.push_back(p);
    return Validate(bytes, cuts);
}

struct StreamCase {
    const char* name;
    Bytes bytes;
    int32_t parsed;
    std::vector<TagEntry> entries;
};

// Prints only the case name, so a failure does not dump the whole byte stream.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class TaggedStreams : public ::testing::TestWithParam<StreamCase> {};

// An ID3v2.4 tag whose PRIV timestamp is 895690 ticks, about 9.952 seconds at 90 kHz.
const Bytes kHlsTag = Id3v2(TimestampFrame(895690));
// A version 2.3 tag holding frame look-alikes and a TIT2 frame, with 7 padding bytes after them.
// It has no PRIV frame.
const Bytes kBetweenTag = Id3v2(Concat({FalseSync(), Id3Frame("TIT2", {3, 'A', 'B'}, 3)}), 3, 0, 7);
// Header 32 bytes, then a 19-byte item (4 size, 4 flags, "Title", NUL, "Tones"), then a 32-byte
// footer: 83 bytes in all.
const Bytes kApe = Apev2(true);

} // namespace

TEST(MediaTags, Id3v2HeaderIsJudgedByItsOwnFields)
{
    struct Case { Bytes header; media_tags::id3v2_probe probe; int64_t size; };
    // The size covers the whole tag: the 10-byte header plus the syncsafe body size, plus 10 for a
    // footer. For example, bytes 0, 0, 1, 0x7F taken 7 bits each give 128 + 127 = 255. A 2.3
    // header with flag 0x10, version 5, revision 0xFF, or a size byte with its top bit set is not
    // a tag. Five bytes are too few to judge.
    const Case cases[] = {
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0x7F}, media_tags::id3v2_probe::tag, 10 + 255},
        {{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 5}, media_tags::id3v2_probe::tag, 10 + 5 + 10}, // with a footer
        {{'I', 'D', '3', 3, 0, 0x10, 0, 0, 0, 5}, media_tags::id3v2_probe::no, 0},             // 2.3 has no such flag
        {{'I', 'D', '3', 5, 0, 0, 0, 0, 0, 5}, media_tags::id3v2_probe::no, 0},                // unknown version
        {{'I', 'D', '3', 4, 0xFF, 0, 0, 0, 0, 5}, media_tags::id3v2_probe::no, 0},
        {{'I', 'D', '3', 4, 0, 0, 0x80, 0, 0, 5}, media_tags::id3v2_probe::no, 0},             // not syncsafe
        {{'I', 'D', '3', 2, 0}, media_tags::id3v2_probe::incomplete, 0},
        {{'I', 'D', 'X'}, media_tags::id3v2_probe::no, 0},
    };
    for (const Case& c : cases) {
        int64_t size = 0;
        EXPECT_EQ(media_tags::probe_id3v2(c.header.data(), int64_t(c.header.size()), size), c.probe);
        if (c.probe == media_tags::id3v2_probe::tag) {
            EXPECT_EQ(size, c.size);
        }
    }
    // The "ID" at offset 1 and the lone "I" at 4 are false starts. The search returns 5, where
    // "ID3" begins, although only four header bytes follow it.
    const Bytes junk = Concat({{'x', 'I', 'D', 'y', 'I'}, {'I', 'D', '3', 4}});
    EXPECT_EQ(media_tags::find_id3v2(junk.data(), int64_t(junk.size())), 5);
}

TEST(MediaTags, TrailingTagsAndTheirSizes)
{
    const Bytes noHeader = Apev2(false);
    struct Case { const char* name; Bytes tail; int64_t region; int64_t apev2, id3v1; };
    // An APEv2 tag with a header counts that header too, 32 bytes more than its footer's size
    // field: 83 against 51 without a header. A tag whose size exceeds the region is not reported
    // at all.
    const Case cases[] = {
        {"ID3v1", Concat({{1, 2, 3}, Id3v1()}), 131, 0, 128},
        {"ID3v1 in a region shorter than the window", Concat({Bytes(40, 1), Id3v1()}), 128, 0, 128},
        {"APEv2 with header before ID3v1", Concat({kApe, Id3v1()}), int64_t(kApe.size()) + 128, int64_t(kApe.size()), 128},
        {"APEv2 without header", noHeader, int64_t(noHeader.size()), int64_t(noHeader.size()), 0},
        {"APEv2 larger than the region", Apev2(false, 4000), 1000, 0, 0},
        {"ID3v1 larger than the region", Id3v1(), 100, 0, 0},
    };
    for (const Case& c : cases) {
        // The probe sees at most kTrailingTagWindow bytes from the end, while region bounds how
        // far back the tags may reach.
        const int64_t window = std::min<int64_t>(int64_t(c.tail.size()), media_tags::kTrailingTagWindow);
        const media_tags::trailing_tags t =
            media_tags::find_trailing_tags(c.tail.data() + c.tail.size() - window, window, c.region);
        EXPECT_EQ(t.apev2, c.apev2) << c.name;
        EXPECT_EQ(t.id3v1, c.id3v1) << c.name;
    }
}

TEST(MediaTags, TransportStreamTimestampOfAnHlsSegment)
{
    uint64_t ticks = 0;
    EXPECT_TRUE(media_tags::transport_stream_timestamp(kHlsTag.data(), int64_t(kHlsTag.size()), ticks));
    EXPECT_EQ(ticks, 895690u);
    // 33 bits only; version 2.3 with an extended header and other frames before the PRIV frame.
    Bytes extended = {'I', 'D', '3', 3, 0, 0x40};
    // The first ten bytes are the version 2.3 extended header that flag 0x40 announces: size 6,
    // then flags and padding size. The timestamp sets bit 40, above the 33 kept bits, so only 1234
    // is read back.
    const Bytes frames = Concat({{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, Id3Frame("TIT2", {3, 'X'}, 3),
                                 TimestampFrame((uint64_t{1} << 40) | 1234, 3)});
    Syncsafe(extended, uint32_t(frames.size()));
    Append(extended, frames);
    EXPECT_TRUE(media_tags::transport_stream_timestamp(extended.data(), int64_t(extended.size()), ticks));
    EXPECT_EQ(ticks, 1234u);
    // kBetweenTag has no PRIV frame, so no timestamp is found.
    EXPECT_FALSE(media_tags::transport_stream_timestamp(kBetweenTag.data(), int64_t(kBetweenTag.size()), ticks));
}

TEST_P(TaggedStreams, TagsAreReportedAndTheirBytesAreNoJunk)
{
    const StreamCase& c = GetParam();
    // A piece as long as the stream gives a single AddData call. Every smaller piece size must
    // reproduce its counters and entries exactly.
    const RunResult whole = Validate(c.bytes, c.bytes.size());
    EXPECT_EQ(whole.parsed, c.parsed);
    EXPECT_EQ(whole.entries, c.entries);
    for (size_t piece : {1u, 7u, 64u}) {
        const RunResult cut = Validate(c.bytes, piece);
        EXPECT_EQ(cut.parsed, whole.parsed) << "in pieces of " << piece;
        EXPECT_EQ(cut.entries, whole.entries) << "in pieces of " << piece;
    }
}

// Frames are 100 bytes, so tags after three frames start at 300, and ID3v1 after the 83-byte APEv2
// tag starts at 383. frame is the index of the next frame, or the frame count at the end. Tags
// without a timestamp carry -1.0 seconds. JUNK_BYTES names the offset of the frame after the junk:
// 10, past the ten header bytes. JUNK_AT_THE_END names the last frame's offset, 100, here with the
// 51 bytes of the headerless APEv2 tag. Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(
    Tags, TaggedStreams,
    ::testing::Values(
        StreamCase{"Id3v2WithTimestampBeforeTheFrames", Concat({kHlsTag, MakeStream(3)}), 3,
                   {{0, MEDIA_TAG, int32_t(kHlsTag.size()), 0, 895690 / 90000.0, "ID3v2"}}},
        // A frame after the tag reports its change at an offset that counts the tag's bytes.
        StreamCase{"Id3v2BetweenFrames", Concat({MakeStream(2), kBetweenTag, MakeStream(1, {.home = 1})}), 3,
                   {{2, MEDIA_TAG, int32_t(kBetweenTag.size()), 200, -1.0, "ID3v2"},
                    {2, CHANGING_HOME, 1, 200 + int64_t(kBetweenTag.size()), 0.0, ""}}},
        StreamCase{"Id3v1RightAfterTheLastFrame", Concat({MakeStream(3), Id3v1()}), 3,
                   {{3, MEDIA_TAG, 128, 300, -1.0, "ID3v1"}}},
        StreamCase{"Apev2AndId3v1AtTheEnd", Concat({MakeStream(3), kApe, Id3v1()}), 3,
                   {{3, MEDIA_TAG, int32_t(kApe.size()), 300, -1.0, "APEv2"},
                    {3, MEDIA_TAG, 128, 300 + int64_t(kApe.size()), -1.0, "ID3v1"}}},
        // Claims more bytes than the stream holds: junk as before, up to the first frame.
        StreamCase{"Id3v2RunningPastTheEnd", Concat({Id3v2({}, 4, 0, 0, 1000000), MakeStream(2)}), 2,
                   {{0, JUNK_BYTES, 10, 10, 0.0, ""}}},
        StreamCase{"Apev2RunningPastTheStart", Concat({MakeStream(2), Apev2(false, 100000)}), 2,
                   {{2, JUNK_AT_THE_END, int32_t(Apev2(false).size()), 100, 0.0, ""}}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Binary tag data (cover art) may hold bytes that look like frames. The APEv2 footer that tells such a
// tag comes only at its end, after the look-alikes: they are tag bytes all the same, however the
// stream is cut, even where a cut falls inside a look-alike.
TEST(TrailingTags, FrameLookAlikesInsideAnApev2TagAreTagBytes)
{
    // A frame header claiming 4000 bytes cut to 1000, so the look-alike claims more bytes than the
    // rest of the stream holds.
    const Bytes past_the_end = [] {
        Bytes b = MakeFrame({.length = 4000});
        b.resize(1000);
        return b;
    }();
    struct Case {
        const char* name;
        bool with_header;
        Bytes value;
        bool id3v1;
    };
    // The third value holds two 50-byte frames, an empty ID3v2.4 header and a frame with home set.
    // None of these may appear as an entry of its own.
    const Case cases[] = {
        {"a look-alike filling the item, ID3v1 after", true,
         MakeFrame({.length = 1500, .sampling_frequency_index = 3}), true},
        {"a look-alike running past the end", false, past_the_end, false},
        {"look-alike frames and an ID3v2 header, ID3v1 after", true,
         Concat({MakeStream(2, {.length = 50}), Id3v2({}), MakeFrame({.length = 50, .home = 1})}), true},
    };
    for (const Case& c : cases) {
        const Bytes ape = Apev2(c.with_header, 0, c.value);
        const Bytes stream = Concat({MakeStream(3), ape, c.id3v1 ? Id3v1() : Bytes{}});
        std::vector<TagEntry> expected = {{3, MEDIA_TAG, int32_t(ape.size()), 300, -1.0, "APEv2"}};
        if (c.id3v1)
            expected.push_back({3, MEDIA_TAG, 128, 300 + int64_t(ape.size()), -1.0, "ID3v1"});
        // The item's value follows the tag's header, the item's size and flags and its key "Title".
        const size_t look_alike = 300 + (c.with_header ? 32 : 0) + 14;
        // A cut five bytes before the value ends, just ahead of the footer.
        const size_t last_bytes = look_alike + c.value.size() - 5;
        // Three cut sets: no cut, a cut three bytes into the look-alike, and that cut plus the one
        // near the value's end.
        const std::vector<size_t> cut_sets[] = {{}, {look_alike + 3}, {look_alike + 3, last_bytes}};
        for (const std::vector<size_t>& cuts : cut_sets) {
            const RunResult run = Validate(stream, cuts);
            EXPECT_EQ(run.parsed, 3) << c.name << ", " << cuts.size() << " cuts";
            EXPECT_EQ(run.entries, expected) << c.name << ", " << cuts.size() << " cuts";
        }
        for (size_t piece : {1u, 64u}) {
            EXPECT_EQ(Validate(stream, piece).entries, expected) << c.name << ", in pieces of " << piece;
        }
    }
}
