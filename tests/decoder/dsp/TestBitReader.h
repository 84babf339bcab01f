// A plain MSB-first reader over a bit vector, with the interface the Huffman decoders expect.
#pragma once

#include <cstdint>
#include <vector>

struct TestBitReader {
  std::vector<uint8_t> bits;  // one bit per element
  int64_t pos = 0;

  uint32_t show_bits(int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const int64_t p = pos + i;
      v = (v << 1) | (p < static_cast<int64_t>(bits.size()) ? bits[p] : 0u);
    }
    return v;
  }
  void skip_bits(int n) { pos += n; }
  int64_t bits_left() const { return static_cast<int64_t>(bits.size()) - pos; }

  void push(uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) bits.push_back((value >> i) & 1u);
  }
};
