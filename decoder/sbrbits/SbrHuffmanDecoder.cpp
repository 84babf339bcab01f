/*
 * Builds a binary tree from each code's bits, read most significant first. decode follows one
 * stream bit per level until it reaches a leaf, an empty child or a depth of 32.
 */
#include "sbrbits/SbrHuffmanDecoder.h"

SbrHuffmanDecoder::SbrHuffmanDecoder(const SbrHuffmanCode* codes, int count) {
  nodes_.assign(2, kEmpty);
  for (int i = 0; i < count; ++i) {
    values_.push_back(codes[i].value);
    int node = 0;
    for (int b = codes[i].len - 1; b >= 0; --b) {
      int slot = 2 * node + ((codes[i].code >> b) & 1u);
      if (b == 0) {
        // Code i becomes a leaf with value -i; i = 0 gives 0, which no inner node uses because
        // node 0 is the root.
        nodes_[slot] = -i;
      } else {
        if (nodes_[slot] == kEmpty || nodes_[slot] <= 0) {
          nodes_[slot] = static_cast<int>(nodes_.size() / 2);
          nodes_.resize(nodes_.size() + 2, kEmpty);
        }
        node = nodes_[slot];
      }
    }
  }
}

int SbrHuffmanDecoder::decode(SbrBitReader& reader) const {
  int node = 0;
  for (int depth = 0; depth < 32; ++depth) {
    int next = nodes_[2 * node + reader.bit()];
    if (next == kEmpty) return kInvalid;
    if (next <= 0) return values_[-next];
    node = next;
  }
  return kInvalid;
}
