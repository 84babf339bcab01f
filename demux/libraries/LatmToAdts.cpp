#include "LatmToAdts.h"

#include "BitReader.h"

namespace {

constexpr std::size_t SyncHeaderSize = 3;

uint32_t LatmGetValue(aac::BitReader& in)
{
    const uint32_t bytes = in.Read(2) + 1;
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        value = (value << 8) | in.Read(8);
    return value;
}

bool SameConfig(const AudioSpecificConfig& a, const AudioSpecificConfig& b)
{
    return a.ObjectType == b.ObjectType && a.SamplingFrequencyIndex == b.SamplingFrequencyIndex
        && a.ChannelConfiguration == b.ChannelConfiguration && a.ProgramConfigElement == b.ProgramConfigElement;
}

// The bits from the reader's position in a buffer of their own: the configuration inside a
// StreamMuxConfig need not start on a byte, and the byte alignment in its program config element
// counts from its start, while the decoder's reader aligns to its buffer's bytes.
std::vector<uint8_t> BitsFrom(aac::BitReader in)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(in.BitsLeft() / 8 + 1);
    while (in.BitsLeft() >= 8)
        bytes.push_back(static_cast<uint8_t>(in.Read(8)));
    if (const int rest = static_cast<int>(in.BitsLeft()))
        bytes.push_back(static_cast<uint8_t>(in.Read(rest) << (8 - rest)));
    return bytes;
}

// Reads the AudioSpecificConfig at the reader's position and moves the reader past it; nullopt
// when it is malformed or ADTS cannot carry it.
std::optional<AudioSpecificConfig> ReadAdtsCompatibleConfig(aac::BitReader& in)
{
    const std::vector<uint8_t> bits = BitsFrom(in);
    std::size_t used = 0;
    auto config = ParseAudioSpecificConfig(bits.data(), bits.size(), &used);
    if (!config || !IsAdtsCompatible(*config))
        return std::nullopt;
    in.Skip(used);
    return config;
}

} // namespace

bool LatmToAdts::Append(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out)
{
    pending_.insert(pending_.end(), data, data + size);
    std::size_t pos = 0;
    bool ok = true;
    while (ok && pos + SyncHeaderSize <= pending_.size()) {
        const uint8_t* p = pending_.data() + pos;
        if (p[0] != 0x56 || (p[1] & 0xE0) != 0xE0) {
            ++pos; // not at a sync word: resynchronise
            continue;
        }
        const std::size_t length = static_cast<std::size_t>((p[1] & 0x1F) << 8 | p[2]);
        if (pos + SyncHeaderSize + length > pending_.size())
            break;
        ok = ConvertFrame(p + SyncHeaderSize, length, out);
        pos += SyncHeaderSize + length;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
    return ok;
}

bool LatmToAdts::ConvertFrame(const uint8_t* element, std::size_t size, std::vector<uint8_t>& out)
{
    aac::BitReader in(element, size);
    const bool useSameStreamMux = in.Read(1) != 0;
    if (!useSameStreamMux && !ReadStreamMuxConfig(in))
        return false;
    if (!writer_)
        return true; // no configuration seen yet
    std::size_t length = 0;
    for (uint32_t part = 255; part == 255;) {
        part = in.Read(8);
        length += part;
    }
    if (in.Overrun() || in.BitsLeft() < length * 8)
        return true; // a damaged element: left out, the next one resynchronises
    payload_.resize(length);
    for (auto& byte : payload_)
        byte = static_cast<uint8_t>(in.Read(8));
    return writer_->Append(payload_.data(), payload_.size(), out);
}

bool LatmToAdts::ReadStreamMuxConfig(aac::BitReader& in)
{
    const uint32_t audioMuxVersion = in.Read(1);
    if (audioMuxVersion == 1 && in.Read(1) != 0)
        return false; // audioMuxVersionA 1 is reserved
    if (audioMuxVersion == 1)
        LatmGetValue(in); // taraBufferFullness
    const uint32_t allStreamsSameTimeFraming = in.Read(1);
    const uint32_t numSubFrames = in.Read(6);
    const uint32_t numProgram = in.Read(4);
    const uint32_t numLayer = in.Read(3);
    if (!allStreamsSameTimeFraming || numSubFrames != 0 || numProgram != 0 || numLayer != 0)
        return false;
    const std::size_t ascLength = audioMuxVersion == 1 ? LatmGetValue(in) : 0;
    const std::size_t start = in.Position();
    const auto config = ReadAdtsCompatibleConfig(in);
    if (!config)
        return false;
    if (audioMuxVersion == 1) {
        const std::size_t used = in.Position() - start;
        if (used > ascLength)
            return false;
        in.Skip(ascLength - used); // extensions and fill bits
    }
    if (in.Read(3) != 0) // frameLengthType
        return false;
    in.Read(8); // latmBufferFullness
    if (in.Read(1)) { // otherDataPresent: the other data follow the payload and are not needed
        if (audioMuxVersion == 1) {
            LatmGetValue(in);
        } else {
            for (uint32_t escape = 1; escape;) {
                escape = in.Read(1);
                in.Read(8);
            }
        }
    }
    if (in.Read(1)) // crcCheckPresent
        in.Read(8);
    if (in.Overrun())
        return false;
    if (!writer_ || !SameConfig(*config, config_)) {
        config_ = *config;
        writer_.emplace(*config);
    }
    return true;
}
