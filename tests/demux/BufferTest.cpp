// The byte FIFO under the threaded demultiplexer.
#include "Buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(int32_t count, uint8_t first)
{
    std::vector<uint8_t> b(static_cast<std::size_t>(count));
    std::iota(b.begin(), b.end(), first);
    return b;
}

std::vector<uint8_t> Stored(const TBuffer& buffer)
{
    return {buffer.Head(), buffer.Head() + buffer.Len()};
}

} // namespace

TEST(Buffer, GrowsByTheLargerOfIncrementAndPiece)
{
    struct Case {
        int32_t size, increment, piece;
        int32_t sizeAfterTwoPieces;
    };
    const Case cases[] = {
        {10, 0, 6, 12},   // exactly what the second piece needs
        {10, 100, 6, 106},
        {10, -5, 6, 12},  // a negative increment counts as none
        {0, 0, 4, 8},     // no block at first
        {12, 0, 6, 12},   // fits: no growth
    };
    for (const auto& c : cases) {
        TBuffer buffer(c.size, c.increment);
        const auto a = Bytes(c.piece, 0), b = Bytes(c.piece, 100);
        buffer.AddData(a.data(), c.piece);
        buffer.AddData(b.data(), c.piece);
        EXPECT_EQ(buffer.Size(), c.sizeAfterTwoPieces) << c.size << "/" << c.increment;
        std::vector<uint8_t> both = a;
        both.insert(both.end(), b.begin(), b.end());
        EXPECT_EQ(Stored(buffer), both);
    }
}

TEST(Buffer, TakingFromTheHeadAndCompacting)
{
    TBuffer buffer(16, 0);
    const auto data = Bytes(10, 1);
    buffer.AddData(data.data(), 10);
    EXPECT_EQ(buffer.Left(), 6);

    buffer.SetFirst(4);
    EXPECT_EQ(buffer.Len(), 6);
    EXPECT_EQ(buffer.Left(), 6) << "room behind the stored bytes only";
    buffer.Compact();
    EXPECT_EQ(buffer.First(), 0);
    EXPECT_EQ(buffer.Left(), 10);
    EXPECT_EQ(Stored(buffer), std::vector<uint8_t>(data.begin() + 4, data.end()));

    buffer.SetSize(8); // keeps the stored bytes at the start of the new block
    EXPECT_EQ(buffer.Size(), 8);
    EXPECT_EQ(Stored(buffer), std::vector<uint8_t>(data.begin() + 4, data.end()));

    buffer.SetFirst(6); // at or past the end: empty
    EXPECT_EQ(buffer.Len(), 0);
    EXPECT_EQ(buffer.Left(), 8);
    buffer.AddData(data.data(), 3);
    buffer.Empty();
    EXPECT_EQ(buffer.Len(), 0);
}
