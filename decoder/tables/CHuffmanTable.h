// A two-level lookup table for one prefix code. Decoding peeks a whole root index at once and
// gives exactly what walking the code tree bit by bit would give: the same symbol and length, an
// invalid code word where the walk leaves the tree inside the data, and "past the end" where the
// walk would need a bit beyond the end of the data.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/HuffmanCodebooks.h"

namespace meliora {

enum HuffmanStatus : int {
  huffman_ok = 0,
  huffman_invalid_code = -1,    // no code word matches
  huffman_past_end = -2,        // the code word runs past the end of the data
  huffman_invalid_escape = -3,  // more than 8 escape prefix bits (spectrum book 11)
};

class CHuffmanTable {
public:
  CHuffmanTable() = default;
  CHuffmanTable(const HuffmanCode* codes, int count, int root_bits);

  // Reader: show_bits(n) (n <= 32, zeros past the end), skip_bits(n), bits_left().
  template <class Reader>
  int decode(Reader& reader, int& symbol) const {
    const Entry* e = &entries_[reader.show_bits(root_bits_)];
    if (e->length < 0) {
      const int total = root_bits_ - e->length;
      const uint32_t low = reader.show_bits(total) & ((1u << -e->length) - 1);
      e = &entries_[e->value + low];
    }
    if (e->length > 0) {
      if (e->length > reader.bits_left()) return huffman_past_end;
      reader.skip_bits(e->length);
      symbol = e->value;
      return huffman_ok;
    }
    // e->value is the depth at which the walk falls out of the tree.
    return e->value > reader.bits_left() ? huffman_past_end : huffman_invalid_code;
  }

  // The same lookup on 32 peeked bits (first bit in the top bit): the code length (> 0) with
  // its symbol, or 0 with the depth at which the tree walk fails in symbol.
  int lookup(uint32_t window, int& symbol) const {
    const Entry* e = &entries_[window >> (32 - root_bits_)];
    if (e->length < 0) {
      const int total = root_bits_ - e->length;
      e = &entries_[e->value + ((window >> (32 - total)) & ((1u << -e->length) - 1))];
    }
    symbol = e->value;
    return e->length;
  }

  int root_bits() const { return root_bits_; }
  int max_length() const { return max_length_; }

private:
  struct Entry {
    int16_t value;   // leaf: symbol; sub-table: its first entry; invalid: depth of the failure
    int8_t length;   // > 0 leaf (whole code length), < 0 sub-table of -length bits, 0 invalid
  };

  std::vector<Entry> entries_;
  int root_bits_ = 0;
  int max_length_ = 0;
};

}  // namespace meliora
