#pragma once
#include <cstdint>

// One codeword of an SBR or PS Huffman table: length in bits, the codeword (first bit is the
// most significant of the len bits) and the value it stands for.
struct SbrHuffmanCode {
  uint8_t len;
  uint32_t code;
  int8_t value;
};
