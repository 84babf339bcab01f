/*
 * Checks that reading an ADTS header needs 9 bytes only when a CRC word follows the fixed header,
 * and that a read given too few bytes leaves the record untouched.
 */
#include "AdtsHeaderReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// MPEG-4 LC, 44.1 kHz, stereo, frame_length 371, fullness 0x7FF. The fields are checked through the
// core's and the engine's parse_adts_frame; here, how many bytes a header needs.
std::array<uint8_t, 9> Header(bool Protected, uint8_t Blocks)
{
    // The low bit of the second byte is protection_absent, so 0xF0 carries a CRC; the low two bits
    // of the seventh byte are the raw data block count minus one.
    return {0xFF, uint8_t(Protected ? 0xF0 : 0xF1), 0x50, 0x80, 0x2E, 0x7F, uint8_t(0xFC | Blocks), 0xAB, 0xCD};
}

TEST(AdtsHeaderReader, NeedsTheCrcWordOnlyWhereItFollows)
{
    struct Case {
        const char* what;
        bool isProtected;
        uint8_t blocks;
        int32_t headerBytes;
    };
    // With four blocks the CRC does not follow the fixed header directly, so 7 bytes suffice even
    // though the header is protected.
    for (const Case& c : {Case{"protected, one block", true, 0, 9}, Case{"protected, four blocks", true, 3, 7},
                          Case{"unprotected", false, 0, 7}}) {
        const auto bytes = Header(c.isProtected, c.blocks);
        EXPECT_EQ(aac::AdtsHeaderBytes(bytes.data()), c.headerBytes) << c.what;
        for (int32_t size = 0; size <= 9; ++size) {
            Tadts_frame frame{};
            // Filling the record with 0x5A first lets a byte-for-byte compare show whether a
            // failed read wrote anything.
            std::memset(&frame, 0x5A, sizeof frame);
            const Tadts_frame before = frame;
            const bool read = aac::ReadAdtsHeader(bytes.data(), size, frame);
            // Sizes 0 to 9 cover both sides of the needed count: in the one-block protected case
            // reads fail through 8 bytes and succeed at 9.
            EXPECT_EQ(read, size >= c.headerBytes) << c.what << ", " << size << " bytes";
            if (!read)
                EXPECT_EQ(std::memcmp(&frame, &before, sizeof frame), 0) << c.what << ": a failed read changed the record";
        }
    }
}

} // namespace
