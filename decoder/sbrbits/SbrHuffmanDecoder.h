#pragma once
#include <vector>

#include "sbrbits/SbrBitReader.h"
#include "tables/sbr_huffman_code.h"

// Binary decoding tree of one SBR or PS Huffman table.
class SbrHuffmanDecoder {
public:
  SbrHuffmanDecoder(const SbrHuffmanCode* codes, int count);

  // The coded value, or kInvalid when the bits match no codeword.
  int decode(SbrBitReader& reader) const;
  static constexpr int kInvalid = -1000;

private:
  // node i has children nodes_[2i], nodes_[2i+1]: > 0 an inner node, <= 0 a leaf (-value_index), or kEmpty
  static constexpr int kEmpty = 1 << 30;
  std::vector<int> nodes_;
  std::vector<int> values_;
};
