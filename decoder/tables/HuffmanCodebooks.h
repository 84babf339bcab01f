// The Huffman codebooks of the AAC core: scale factor differences and spectrum books 1 to 11.
#pragma once

#include <cstdint>

namespace meliora {

struct HuffmanCode {
  uint32_t code;   // first transmitted bit is the most significant of `length`
  uint8_t length;
};

struct SpectrumCodebook {
  int entries;
  int dimension;     // 4 (books 1-4) or 2
  bool is_signed;    // false: magnitudes, a sign bit follows for every non-zero value
  int lav;
  int radix;         // index = sum of (value + value_offset) * radix^(dimension - 1 - j)
  int value_offset;
  bool has_escape;   // book 11: magnitude 16 announces an escape sequence
  int max_length;
  const HuffmanCode* codes;
};

constexpr int scalefactor_huffman_entries = 121;
constexpr int scalefactor_huffman_offset = 60;  // decoded difference = index - 60
constexpr int escape_codebook = 11;
constexpr int escape_magnitude = 16;
constexpr int escape_max_prefix = 8;

extern const HuffmanCode scalefactor_huffman_codes[scalefactor_huffman_entries];
extern const SpectrumCodebook spectrum_codebooks[12];  // books 1..11; [0] is empty

}  // namespace meliora
