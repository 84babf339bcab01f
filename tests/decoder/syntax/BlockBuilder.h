#pragma once
#include <cstdint>
#include <vector>

#include "tables/HuffmanCodebooks.h"

// Writes raw data blocks bit by bit, most significant bit first, with the AAC code words.
class BlockBuilder {
public:
    BlockBuilder& put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (count_ % 8 == 0) bytes_.push_back(0);
            // Counts above 32 pad with leading zero bits.
            if (i < 32 && ((value >> i) & 1)) bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
            ++count_;
        }
        return *this;
    }
    BlockBuilder& scalefactor(int difference)
    {
        const meliora::HuffmanCode& c = meliora::scalefactor_huffman_codes[difference + meliora::scalefactor_huffman_offset];
        return put(c.code, c.length);
    }
    BlockBuilder& spectrum(int codebook, int index)
    {
        const meliora::HuffmanCode& c = meliora::spectrum_codebooks[codebook].codes[index];
        return put(c.code, c.length);
    }
    // An individual_channel_stream with a long window and no bands: 22 bits.
    BlockBuilder& empty_ics(int global_gain = 100)
    {
        put(global_gain, 8);
        put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(0, 1);  // ics_info, max_sfb 0
        return put(0, 3);                                     // no pulse, TNS, gain control
    }
    BlockBuilder& end() { return put(7, 3); }
    int bits() const { return count_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int count_ = 0;
};
