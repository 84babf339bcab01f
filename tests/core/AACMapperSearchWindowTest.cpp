// The direct searches read a small window first and widen it up to a block: a frame far from the
// offset, or one whose header straddles a window's edge, is found as if the whole block were read.
#include <gtest/gtest.h>

#include "AACMapper.h"
#include "AdtsTestStreams.h"

using namespace adts_test;

namespace {

constexpr int64_t kWindow = TAACMapperThread::SearchWindow;

TEST(AACMapperSearchWindow, FramesBeyondTheFirstWindowAreFound)
{
    // Frames at 0 and 300; 200000 bytes of junk; B at 200610; 100000 bytes of junk; C at 300930.
    Bytes stream = MakeStream({300, 310});
    stream.resize(stream.size() + 200000, 0);
    const int64_t b = int64_t(stream.size());
    Append(stream, MakeStream({320}));
    stream.resize(stream.size() + 100000, 0);
    const int64_t c = int64_t(stream.size());
    Append(stream, MakeStream({300}));
    TempFile file("mapper_search_window.aac", stream);
    TAACMapperThread mapper;
    ASSERT_TRUE(mapper.SetAACMapperFile(file.Path(), 0, 0));

    struct Case {
        const char* Name;
        bool Forward;
        int64_t Offset;
        int64_t Expected;
    };
    const Case cases[] = {
        {"next across three windows of junk", true, 301, b},
        {"next: the first window ends inside the header", true, b - kWindow + 3, b},
        {"next after a gap wider than the first window", true, b + 1, c},
        {"previous back to the file's start", false, b, 300},
        {"previous: the frame sits just below the first window", false, b + kWindow + 3, b},
        {"previous over a gap wider than the first window", false, c, b},
    };
    for (const Case& k : cases) {
        TAACMap r{};
        const bool found = k.Forward ? mapper.FindAACNextFrame(k.Offset, r, true) : mapper.FindAACPrevFrame(k.Offset, r);
        ASSERT_TRUE(found) << k.Name;
        EXPECT_EQ(r.Offset, k.Expected) << k.Name;
    }
}

} // namespace
