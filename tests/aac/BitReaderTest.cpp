/*
 * Checks the AAC bit reader: reads of 0 to 32 bits across byte edges, most significant bit first,
 * what it returns and reports once reads pass the end, and byte alignment counted from a chosen
 * bit.
 */
#include "BitReader.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr std::array<uint8_t, 5> kBytes = {0xA5, 0x3C, 0xFF, 0x01, 0x80};

TEST(BitReader, ReadsAcrossBytesMostSignificantFirst)
{
    struct Step {
        int count;
        uint32_t value;
    };
    aac::BitReader in(kBytes.data(), kBytes.size());
    // The steps walk 39 of the 40 bits: after 1 and 3 bits of 0xA5 (1, then 010), 12 bits take its
    // last four (0101) and all of 0x3C, giving 0x53C; a zero-bit read returns 0 and moves nothing.
    for (const Step& s : {Step{1, 1}, Step{3, 2}, Step{12, 0x53C}, Step{0, 0}, Step{20, 0xFF018}, Step{3, 0}})
        EXPECT_EQ(in.Read(s.count), s.value) << s.count << " bits at " << in.Position();
    EXPECT_EQ(in.Position(), 39u);
    EXPECT_FALSE(in.Overrun());
    aac::BitReader whole(kBytes.data(), kBytes.size());
    whole.Skip(3);
    // A full 32-bit read starting three bits in spans five bytes.
    EXPECT_EQ(whole.Read(32), 0x29E7F80Cu);
}

TEST(BitReader, PastTheEndGivesTheBitsThereThenZerosAndStops)
{
    aac::BitReader in(kBytes.data(), aac::BitReader::Bits{12}, 4);
    // The eight bits read are 0x53, the low half of 0xA5 and high half of 0x3C, then four zero
    // bits; the position stays at 12 instead of moving past the end.
    EXPECT_EQ(in.Read(12), 0x530u) << "8 bits there, 4 zeros";
    EXPECT_TRUE(in.Overrun());
    EXPECT_EQ(in.Position(), 12u);
    EXPECT_EQ(in.BitsLeft(), 0u);
    EXPECT_EQ(in.Read(32), 0u);

    aac::BitReader skipped(kBytes.data(), kBytes.size());
    skipped.Skip(40);
    EXPECT_FALSE(skipped.Overrun()) << "skipping to the very end is no overrun";
    skipped.Skip(1);
    EXPECT_TRUE(skipped.Overrun());
    // An overrunning skip sets the flag but does not move the position beyond the last bit.
    EXPECT_EQ(skipped.Position(), 40u);
}

TEST(BitReader, AlignsCountingFromABase)
{
    aac::BitReader in(kBytes.data(), kBytes.size());
    in.Skip(5);
    // Counting byte steps from bit 3, the boundary after 5 is 11; plain alignment then goes from
    // 11 to 16.
    in.AlignToByte(3);
    EXPECT_EQ(in.Position(), 11u);
    in.AlignToByte();
    EXPECT_EQ(in.Position(), 16u);
    in.Skip(23);
    // 23 more bits land on 39, and aligning reaches 40, the very end, without overrun.
    in.AlignToByte();
    EXPECT_EQ(in.Position(), 40u);
    EXPECT_FALSE(in.Overrun());
}

} // namespace
