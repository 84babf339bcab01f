// The program config element of a configuration, re-sent in the first ADTS frame: its byte
// alignment counts from the configuration's start on the way in and from the element's start on
// the way out, wherever the configuration sits.
#include "AdtsFrameWriter.h"
#include "AudioConfig.h"
#include "LatmToAdts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bits with their count, so alignment can be taken from any start.
class Bits {
public:
    Bits& Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bits_.push_back((value >> i) & 1u);
        return *this;
    }
    Bits& Put(const Bits& other)
    {
        bits_.insert(bits_.end(), other.bits_.begin(), other.bits_.end());
        return *this;
    }
    Bits& AlignFrom(std::size_t start)
    {
        while ((bits_.size() - start) % 8)
            bits_.push_back(0);
        return *this;
    }
    std::size_t Size() const { return bits_.size(); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes((bits_.size() + 7) / 8);
        for (std::size_t i = 0; i < bits_.size(); ++i)
            bytes[i / 8] |= static_cast<uint8_t>(bits_[i] << (7 - i % 8));
        return bytes;
    }

private:
    std::vector<uint8_t> bits_;
};

// A 5.1 program (front SCE and CPE, back CPE, LFE) with a matrix mixdown, written after whatever
// precedes it in out, aligned from start, with its comment.
void PutProgram(Bits& out, std::size_t start, const std::string& comment)
{
    out.Put(0, 4).Put(1, 2).Put(3, 4);                          // tag, LC, 48 kHz
    out.Put(2, 4).Put(0, 4).Put(1, 4).Put(1, 2).Put(0, 3).Put(0, 4);
    out.Put(0, 1).Put(0, 1).Put(1, 1).Put(2, 2).Put(1, 1);      // mixdowns
    out.Put(0, 1).Put(0, 4).Put(1, 1).Put(0, 4).Put(1, 1).Put(1, 4).Put(0, 4);
    out.AlignFrom(start).Put(static_cast<uint32_t>(comment.size()), 8);
    for (char c : comment)
        out.Put(static_cast<uint8_t>(c), 8);
}

Bits Configuration(const std::string& comment)
{
    Bits asc;
    asc.Put(2, 5).Put(3, 4).Put(0, 4).Put(0, 3); // LC, 48 kHz, channel configuration 0, GA flags
    PutProgram(asc, 0, comment);
    return asc;
}

std::vector<uint8_t> Element(const std::string& comment)
{
    Bits element;
    element.Put(5, 3);
    PutProgram(element, 0, comment);
    return element.Bytes();
}

// One LOAS frame whose StreamMuxConfig carries the configuration: version 0 puts it on a byte
// boundary of the element, version 1 (after taraBufferFullness and ascLen) five bits past one.
std::vector<uint8_t> LoasFrame(uint32_t version, const Bits& asc, const std::vector<uint8_t>& payload)
{
    Bits w;
    w.Put(0, 1).Put(version, 1);
    if (version == 1)
        w.Put(0, 1).Put(0, 2).Put(0x55, 8);                   // audioMuxVersionA, taraBufferFullness
    w.Put(1, 1).Put(0, 6).Put(0, 4).Put(0, 3);
    if (version == 1)
        w.Put(1, 2).Put(static_cast<uint32_t>(asc.Size()), 16); // ascLen
    w.Put(asc).Put(0, 3).Put(0xFF, 8).Put(0, 1).Put(0, 1);
    w.Put(static_cast<uint32_t>(payload.size()), 8);
    for (uint8_t b : payload)
        w.Put(b, 8);
    const auto element = w.Bytes();
    std::vector<uint8_t> frame = {0x56, static_cast<uint8_t>(0xE0 | element.size() >> 8),
                                  static_cast<uint8_t>(element.size() & 0xFF)};
    frame.insert(frame.end(), element.begin(), element.end());
    return frame;
}

} // namespace

TEST(ProgramConfigElement, RealignedForTheFirstAdtsFrame)
{
    const std::vector<uint8_t> payload = {0x21, 0x10, 0x05};
    for (const std::string comment : {"", "x", "Lavc59.37.100"}) {
        const auto asc = Configuration(comment).Bytes();
        const auto config = ParseAudioSpecificConfig(asc.data(), asc.size());
        ASSERT_TRUE(config.has_value()) << comment;
        EXPECT_EQ(config->ChannelConfiguration, 0u);
        EXPECT_EQ(config->ProgramConfigElement, Element(comment)) << "from a container, comment '" << comment << "'";

        for (uint32_t version : {0u, 1u}) {
            const auto loas = LoasFrame(version, Configuration(comment), payload);
            LatmToAdts converter;
            std::vector<uint8_t> out;
            ASSERT_TRUE(converter.Append(loas.data(), loas.size(), out)) << "version " << version;
            std::vector<uint8_t> expected;
            AdtsFrameWriter(*config).Append(payload.data(), payload.size(), expected);
            EXPECT_EQ(out, expected) << "LATM version " << version << ", comment '" << comment << "'";
        }
    }
}
