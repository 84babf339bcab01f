#include <gtest/gtest.h>

#include "AACMapper.h"
#include "AdtsTestStreams.h"
#include "MapperTestSupport.h"
#include "SharedReadStream.h"
#include "StreamTags.h"
#include "TagBuilder.h"

using namespace adts_test;

namespace {

// Frames of the stream's own index inside tag data: read as bytes, they would be mapped.
Bytes FalseFrames()
{
    return MakeStream({40, 40});
}

struct TaggedStream {
    Bytes bytes;
    std::vector<int64_t> frames; // offsets of the real frames
};

// ID3v2 before and between frames, APEv2 and ID3v1 at the end, each holding false frames.
TaggedStream MakeTaggedStream(bool trailing)
{
    TaggedStream s;
    const auto frames = [&s](int count) {
        for (int i = 0; i < count; ++i) {
            s.frames.push_back(int64_t(s.bytes.size()));
            Append(s.bytes, MakeStream({300}));
        }
    };
    Append(s.bytes, tag_builder::Id3v2(tag_builder::Id3Frame("TXXX", FalseFrames())));
    frames(3);
    Append(s.bytes, tag_builder::Id3v2(tag_builder::Id3Frame("TXXX", FalseFrames(), 3), 3));
    frames(2);
    if (trailing) {
        Append(s.bytes, tag_builder::Apev2(true, 0, FalseFrames()));
        Append(s.bytes, tag_builder::Id3v1());
    }
    return s;
}

} // namespace

TEST(StreamTags, MapperAndSearchesStepOverTags)
{
    const TaggedStream s = MakeTaggedStream(true);
    TempFile file("tags_mapped.aac", s.bytes);
    TAACMapperThread mapper;
    ASSERT_TRUE(mapper.SetAACMapperFile(file.Path(), 0, 0));
    mapper.WaitFor();
    ASSERT_TRUE(mapper.Finished());
    EXPECT_EQ(MappedOffsets(mapper), s.frames);
    const int64_t trailing = int64_t(s.bytes.size()) - 128 - int64_t(tag_builder::Apev2(true, 0, FalseFrames()).size());
    EXPECT_EQ(mapper.TrailingTagsStart(), trailing);

    TAACMap r{};
    ASSERT_TRUE(mapper.FindAACNextFrame(0, r, true));
    EXPECT_EQ(r.Offset, s.frames[0]);
    ASSERT_TRUE(mapper.FindAACNextFrame(s.frames[2], r, false));
    EXPECT_EQ(r.Offset, s.frames[3]);
    EXPECT_FALSE(mapper.FindAACNextFrame(s.frames[4], r, false));
    ASSERT_TRUE(mapper.FindAACPrevFrame(int64_t(s.bytes.size()), r));
    EXPECT_EQ(r.Offset, s.frames[4]);
}

TEST(StreamTags, MemoryModeWaitsForATagCutByABlock)
{
    const TaggedStream s = MakeTaggedStream(false);
    for (std::size_t block : {std::size_t(7), std::size_t(100), s.bytes.size()}) {
        TAACMapperThread mapper;
        for (std::size_t at = 0; at < s.bytes.size(); at += block)
            ASSERT_FALSE(mapper.AddMemoryBlock(s.bytes.data() + at, int32_t(std::min(block, s.bytes.size() - at)), false));
        ASSERT_FALSE(mapper.AddMemoryBlock(nullptr, 0, true));
        EXPECT_EQ(MappedOffsets(mapper), s.frames) << "blocks of " << block;
    }
}

TEST(StreamTags, ATagLargerThanTheFileIsNoTag)
{
    // Its false frames are mapped as any other bytes are.
    const Bytes bytes = [] {
        Bytes b = tag_builder::Id3v2(tag_builder::Id3Frame("TXXX", FalseFrames()), 4, 0, 0, 5000000);
        Append(b, MakeStream({300, 300}));
        return b;
    }();
    TempFile file("tags_claim.aac", bytes);
    TAACMapperThread mapper;
    ASSERT_TRUE(mapper.SetAACMapperFile(file.Path(), 0, 0));
    mapper.WaitFor();
    EXPECT_EQ(MappedOffsets(mapper).size(), 4u);

    SharedReadStream stream(file.Path());
    EXPECT_EQ(SkipID3v2Tags(stream, 0), 0);
    EXPECT_EQ(ID3v2TagSizeAt(bytes.data(), 6, 0, int64_t(bytes.size())), -1); // the header is not all there
}

TEST(StreamTags, ProbeLooksPastALeadingTagLargerThanItsRead)
{
    // 1.5 MiB of tag before frames at 48 kHz; the probes read one or two megabytes.
    Bytes bytes = tag_builder::Id3v2({}, 4, 0, 3 << 19);
    Append(bytes, MakeStream(std::vector<int>(40, 300), 3));
    TempFile file("tags_leading.aac", bytes);
    int32_t index = -1;
    ASSERT_TRUE(IsAACES(file.Path(), index));
    EXPECT_EQ(index, 3);
    SharedReadStream stream(file.Path());
    EXPECT_TRUE(IsAAC(stream));
}
