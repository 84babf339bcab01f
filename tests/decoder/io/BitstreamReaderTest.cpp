/*
 * Tests CBitstreamReader on a fixed nine-byte buffer. It covers bit order, reading past the end,
 * position and byte counts with save and restore, refusal of bad buffers, and CRC-16 over regions
 * that can be bounded, paused, padded and aligned. crc_of is the reference: it feeds whole bytes
 * to crc16_update starting from 0xFFFF. Each region test therefore states its expected CRC as the
 * bytes the region should have seen.
 */
#include "input/CBitstreamReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<uint8_t> kBytes = {0xA5, 0x0F, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};

uint16_t crc_of(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc = CBitstreamReader::crc16_update(crc, b, 8);
    }
    return crc;
}

TEST(BitstreamReader, ReadsMostSignificantBitFirst)
{
    struct Case {
        int skip;
        int bits;
        uint32_t expected;
    };
    // For example, skip 7 and read 32: the last bit of 0xA5, then all of 0x0F, 0xFF and 0x00, then
    // 0001001 from 0x12 give 0x87FF8009.
    const Case cases[] = {
        {0, 4, 0xA},        {0, 8, 0xA5},       {4, 8, 0x50},     {3, 5, 0x05},
        {0, 32, 0xA50FFF00}, {7, 32, 0x87FF8009}, {40, 32, 0x3456789A}, {0, 1, 1},
    };
    for (const Case& c : cases) {
        CBitstreamReader reader(kBytes.data(), static_cast<int64_t>(kBytes.size()));
        reader.skip_bits(c.skip);
        EXPECT_EQ(reader.show_bits(c.bits), c.expected) << c.skip << "+" << c.bits;
        EXPECT_EQ(reader.read_bits(c.bits), c.expected) << c.skip << "+" << c.bits;
        EXPECT_EQ(reader.bit_position(), c.skip + c.bits);
        EXPECT_FALSE(reader.overrun());
    }
}

TEST(BitstreamReader, PeeksZerosAndReadsOnesPastTheEnd)
{
    CBitstreamReader reader(kBytes.data(), 2);
    reader.skip_bits(12);
    EXPECT_EQ(reader.show_bits(8), 0xF0u); // four real bits, then zeros
    EXPECT_EQ(reader.read_bits(8), 0xFFu); // four real bits (1111), then ones
    EXPECT_TRUE(reader.overrun());
    EXPECT_EQ(reader.bits_left(), -4);

    // Sticky: back inside the buffer every read is still ones until a position is restored.
    reader.skip_bits_no_crc(-16);
    // The real bits at position 4 are 0101, yet the read gives 1111 because the overrun persists.
    EXPECT_EQ(reader.read_bits(4), 0xFu);
    // Restoring a default Position clears the overrun and goes back to bit 0.
    reader.restore(CBitstreamReader::Position{});
    EXPECT_FALSE(reader.overrun());
    EXPECT_EQ(reader.read_bits(8), 0xA5u);
}

TEST(BitstreamReader, PositionsAndByteCounts)
{
    CBitstreamReader reader(kBytes.data(), static_cast<int64_t>(kBytes.size()));
    reader.read_bits(9);
    // Nine bits touch two bytes, so bytes_used rounds up, while bytes_remaining still counts the
    // partly read second byte.
    EXPECT_EQ(reader.bytes_used(), 2);
    EXPECT_EQ(reader.bytes_remaining(), 8);
    reader.align();
    EXPECT_EQ(reader.bit_position(), 16);
    reader.save_internal();
    reader.move_to_byte(20);
    EXPECT_TRUE(reader.overrun());
    // restore_internal goes back to the saved bit 16 and clears the overrun, so the next byte read
    // is 0xFF.
    reader.restore_internal();
    EXPECT_FALSE(reader.overrun());
    EXPECT_EQ(reader.read_bits(8), 0xFFu);
    // A null buffer and a negative size are refused with the same error.
    EXPECT_EQ(reader.set_buffer(nullptr, 4), MELIORA_ERR_NO_INPUT);
    EXPECT_STREQ(reader.message(MessageKind::Error), "Invalid input buffer");
    EXPECT_EQ(reader.set_buffer(kBytes.data(), -1), MELIORA_ERR_NO_INPUT);
}

TEST(BitstreamReader, CrcOfTheStandard)
{
    const std::vector<uint8_t> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc_of(check), 0xAEE7); // generator 0x8005, initial 0xFFFF, no reflection

    CBitstreamReader reader(check.data(), static_cast<int64_t>(check.size()));
    reader.crc_reset();
    // With a start of 0, every bit up to crc_finish counts. The 20 + 44 + 8 = 72 bits cover all
    // nine bytes, so the result matches the whole-buffer value.
    reader.crc_start(0);
    reader.read_bits(20);
    reader.skip_bits(44); // skipped bits of a region count too
    reader.read_bits(8);
    reader.crc_finish();
    EXPECT_EQ(reader.crc(), 0xAEE7);
    // crc_finish closes the region, so crc_active turns false.
    EXPECT_FALSE(reader.crc_active());
}

TEST(BitstreamReader, CrcRegionsPauseAndPadding)
{
    // A 24-bit region over 16 bits read is padded with 8 zero bits.
    CBitstreamReader padded(kBytes.data(), static_cast<int64_t>(kBytes.size()));
    padded.crc_reset();
    padded.crc_start(24);
    padded.read_bits(16);
    padded.crc_finish();
    EXPECT_EQ(padded.crc(), crc_of({0xA5, 0x0F, 0x00}));

    // Bits past the limit, bits read while paused and positioning moves are not accumulated.
    CBitstreamReader limited(kBytes.data(), static_cast<int64_t>(kBytes.size()));
    limited.crc_reset();
    limited.crc_start(16);
    limited.read_bits(8);
    limited.crc_pause();
    limited.read_bits(8);
    limited.skip_bits_no_crc(8);
    limited.crc_resume();
    // Only the first 8 of these 12 bits, the byte 0x00, fit in the 16-bit limit; the read after it
    // adds nothing.
    limited.read_bits(12);
    limited.read_bits(12);
    limited.crc_finish();
    EXPECT_EQ(limited.crc(), crc_of({0xA5, 0x00}));

    // Alignment enters the region as zero bits.
    CBitstreamReader aligned(kBytes.data(), static_cast<int64_t>(kBytes.size()));
    aligned.crc_reset();
    aligned.crc_start(0);
    aligned.read_bits(4);
    aligned.align();
    aligned.crc_finish();
    // The four bits 1010 plus the four zero bits from align make the byte 0xA0.
    EXPECT_EQ(aligned.crc(), crc_of({0xA0}));
}

} // namespace
