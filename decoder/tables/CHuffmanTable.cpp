/*
 * Builds the two-level lookup table. Codes of at most root_bits fill every root entry that starts
 * with them. Longer codes are grouped by their root prefix into a sub-table as wide as the longest
 * code under that prefix. Entries that no code covers store the depth at which the tree walk
 * fails, so decode can tell an invalid code word from one that runs past the end of the data.
 */
#include "tables/CHuffmanTable.h"

#include <algorithm>

namespace meliora {

namespace {

// Depth at which a walk of the code tree along the first `width` bits of `bits` falls out of the
// tree: one more than the longest prefix that starts some code word.
int failure_depth(const HuffmanCode* codes, int count, uint32_t bits, int width) {
  int longest = 0;
  for (int i = 0; i < count; ++i) {
    const int n = std::min<int>(codes[i].length, width);
    int common = 0;
    // Compares code and input bit by bit from the most significant bit.
    while (common < n && ((codes[i].code >> (codes[i].length - 1 - common)) & 1u) ==
                             ((bits >> (width - 1 - common)) & 1u))
      ++common;
    longest = std::max(longest, common);
  }
  return longest + 1;
}

}  // namespace

CHuffmanTable::CHuffmanTable(const HuffmanCode* codes, int count, int root_bits) : root_bits_(root_bits) {
  for (int i = 0; i < count; ++i) max_length_ = std::max<int>(max_length_, codes[i].length);
  entries_.assign(size_t{1} << root_bits, Entry{0, 0});
  std::vector<int> sub_bits(size_t{1} << root_bits, 0);
  for (int i = 0; i < count; ++i) {
    const int len = codes[i].length;
    if (len <= root_bits) {
      // For example, with root_bits 8 a 3-bit code fills 1 << 5 = 32 consecutive entries.
      const uint32_t first = codes[i].code << (root_bits - len);
      for (uint32_t k = 0; k < (1u << (root_bits - len)); ++k)
        entries_[first + k] = Entry{static_cast<int16_t>(i), static_cast<int8_t>(len)};
    } else {
      const uint32_t prefix = codes[i].code >> (len - root_bits);
      // A sub-table width is the longest length beyond root_bits under that prefix.
      sub_bits[prefix] = std::max(sub_bits[prefix], len - root_bits);
    }
  }
  for (uint32_t prefix = 0; prefix < sub_bits.size(); ++prefix) {
    if (!sub_bits[prefix]) continue;
    const int sub = sub_bits[prefix];
    const size_t base = entries_.size();
    // A negative length marks a sub-table; value holds its base index in the same vector.
    entries_[prefix] = Entry{static_cast<int16_t>(base), static_cast<int8_t>(-sub)};
    entries_.resize(base + (size_t{1} << sub), Entry{0, 0});
    for (int i = 0; i < count; ++i) {
      const int len = codes[i].length;
      if (len <= root_bits || (codes[i].code >> (len - root_bits)) != prefix) continue;
      const uint32_t low = codes[i].code & ((1u << (len - root_bits)) - 1);
      // The code's low bits are left-aligned to the sub-table width, so shorter codes under the
      // prefix fill several entries.
      const uint32_t first = low << (root_bits + sub - len);
      for (uint32_t k = 0; k < (1u << (root_bits + sub - len)); ++k)
        entries_[base + first + k] = Entry{static_cast<int16_t>(i), static_cast<int8_t>(len)};
    }
    for (uint32_t k = 0; k < (1u << sub); ++k)
      if (entries_[base + k].length == 0)
        entries_[base + k].value = static_cast<int16_t>(
            failure_depth(codes, count, (prefix << sub) | k, root_bits + sub));
  }
  // Done last: sub-table heads now have a negative length, so only uncovered root entries receive
  // a failure depth.
  for (uint32_t k = 0; k < (1u << root_bits); ++k)
    if (entries_[k].length == 0)
      entries_[k].value = static_cast<int16_t>(failure_depth(codes, count, k, root_bits));
}

}  // namespace meliora
