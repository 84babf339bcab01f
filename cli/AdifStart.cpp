#include "AdifStart.h"

#include <cstring>

#include "SamplingFrequency.h"

namespace cli {
namespace {

class Bits {
public:
    Bits(const uint8_t* data, size_t size) : data_(data), bits_(static_cast<uint64_t>(size) * 8) {}

    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const uint32_t bit = position_ < bits_ ? (data_[position_ >> 3] >> (7 - (position_ & 7))) & 1u : 0u;
            value = (value << 1) | bit;
            ++position_;
        }
        return value;
    }
    void Skip(uint64_t count) { position_ += count; }
    void Align() { position_ = (position_ + 7) & ~uint64_t{7}; }
    bool Overran() const { return position_ > bits_; }
    uint64_t Position() const { return position_; }

private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t position_ = 0;
};

// program_config_element: the object type, rate index and the channels it places.
void ReadProgramConfig(Bits& bits, AdifStart& start)
{
    bits.Skip(4);  // element_instance_tag
    start.object_type = static_cast<int32_t>(bits.Read(2)) + 1;
    start.sampling_frequency_index = static_cast<int32_t>(bits.Read(4));
    const uint32_t front = bits.Read(4);
    const uint32_t side = bits.Read(4);
    const uint32_t back = bits.Read(4);
    const uint32_t lfe = bits.Read(2);
    const uint32_t assoc = bits.Read(3);
    const uint32_t cc = bits.Read(4);
    if (bits.Read(1)) bits.Skip(4);  // mono_mixdown
    if (bits.Read(1)) bits.Skip(4);  // stereo_mixdown
    if (bits.Read(1)) bits.Skip(3);  // matrix_mixdown_idx, pseudo_surround_enable
    int32_t channels = static_cast<int32_t>(lfe);
    for (uint32_t i = 0; i < front + side + back; ++i) {
        channels += bits.Read(1) ? 2 : 1;
        bits.Skip(4);
    }
    bits.Skip(4 * (lfe + assoc) + 5 * cc);
    bits.Align();
    bits.Skip(8 * uint64_t{bits.Read(8)});  // comment_field_data
    start.channels = channels;
}

} // namespace

std::optional<AdifStart> ReadAdifStart(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 4 || std::memcmp(data, "ADIF", 4) != 0) return std::nullopt;
    Bits bits(data, size);
    bits.Skip(32);
    if (bits.Read(1)) bits.Skip(72);  // copyright_id
    bits.Skip(2);                     // original_copy, home
    const bool constant_rate = bits.Read(1) == 0;
    bits.Skip(23);                    // bitrate
    const uint32_t programs = bits.Read(4) + 1;
    AdifStart start;
    for (uint32_t i = 0; i < programs && !bits.Overran(); ++i) {
        if (constant_rate) bits.Skip(20);  // adif_buffer_fullness
        ReadProgramConfig(bits, start);
    }
    bits.Align();
    start.sampling_rate = aac::SamplingFrequencyOf(start.sampling_frequency_index);
    if (bits.Overran() || start.sampling_rate == 0 || start.channels == 0) return std::nullopt;
    start.header_bytes = static_cast<int64_t>(bits.Position() / 8);
    return start;
}

} // namespace cli
