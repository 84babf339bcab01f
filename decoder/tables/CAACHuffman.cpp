#include "tables/CAACHuffman.h"

#include <cstdlib>

namespace meliora {

namespace {
constexpr int scalefactor_root_bits = 8;
constexpr int spectrum_root_bits = 8;
}  // namespace

const CAACHuffman& CAACHuffman::instance() {
  static const CAACHuffman tables;
  return tables;
}

CAACHuffman::CAACHuffman()
    : scalefactor_(scalefactor_huffman_codes, scalefactor_huffman_entries, scalefactor_root_bits) {
  for (int cb = 1; cb <= 11; ++cb) {
    const SpectrumCodebook& src = spectrum_codebooks[cb];
    Book& book = books_[cb];
    book.table = CHuffmanTable(src.codes, src.entries, spectrum_root_bits);
    book.dimension = src.dimension;
    book.is_signed = src.is_signed;
    book.has_escape = src.has_escape;
    for (int index = 0; index < src.entries; ++index) {
      Tuple& t = book.tuples[index];
      t = Tuple{};
      int rest = index;
      for (int j = src.dimension - 1; j >= 0; --j) {
        t.value[j] = static_cast<int8_t>(rest % src.radix - src.value_offset);
        rest /= src.radix;
      }
      for (int j = 0; j < src.dimension; ++j) {
        if (t.value[j] != 0 && !src.is_signed) ++t.nonzero;
        if (src.has_escape && std::abs(t.value[j]) == escape_magnitude) t.escape = true;
      }
    }
  }
}

}  // namespace meliora
