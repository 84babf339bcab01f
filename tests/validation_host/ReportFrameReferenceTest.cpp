/*
 * Checks ParseReportFrameReference on report lines. It returns whether the line names a frame.
 * Index gets the number after "Frame #" and Offset gets the hex number after "Offset 0x". Either
 * stays -1 when it is absent, empty, too large for 64 bits or not hex. A bad offset does not
 * cancel a valid index.
 */
#include "ReportFrameReference.h"

#include <gtest/gtest.h>

TEST(ReportFrameReference, ReadsTheFrameIndexAndPrefersItsOffset)
{
    const struct {
        const char* line;
        bool names;
        int64_t index, offset;
    } cases[] = {
        {"[201] Corrupted Frame # 17 at Offset 0x0000000000001A2B : bad section data", true, 17, 0x1A2B},
        {"[201] Corrupted Frame # 17", true, 17, -1},
        {"[214] Junk : 73 bytes in Frame # 0 at Offset 0x0000000000000A86", true, 0, 0xA86},
        {"[206] Changing Audio Profile : LC at Frame # 1234567 at Offset 0x00000001FFFFFFFF", true, 1234567, 0x1FFFFFFFF},
        {"[213] Junk At The End Of File : 12 bytes", false, -1, -1},
        {"Frame # at Offset 0x12", false, -1, -1},
        {"Frame # 99999999999999999999999", false, -1, -1},
        {"Frame # 3 at Offset 0xZZ", true, 3, -1},
    };
    for (const auto& c : cases) {
        // A fresh reference for each case, so no value carries over from one line to the next.
        TReportFrameReference frame;
        EXPECT_EQ(ParseReportFrameReference(c.line, frame), c.names) << c.line;
        EXPECT_EQ(frame.Index, c.index) << c.line;
        EXPECT_EQ(frame.Offset, c.offset) << c.line;
    }
}
