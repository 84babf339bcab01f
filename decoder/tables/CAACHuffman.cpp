#include "tables/CAACHuffman.h"

#include <bit>
#include <cstdlib>
#include <cstring>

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
    build_direct(book);
  }
}

void CAACHuffman::build_direct(Book& book) {
  for (uint32_t bits = 0; bits < book.direct.size(); ++bits) {
    DirectTuple& d = book.direct[bits];
    d = DirectTuple{};
    const uint32_t window = bits << (32 - direct_bits);
    int index = 0;
    const int length = book.table.lookup(window, index);
    if (length == 0) continue;
    const Tuple& t = book.tuples[index];
    const int used = length + t.nonzero;
    if (used > direct_bits) continue;
    // As decode_spectrum applies them: the last sign bit belongs to the last non-zero value.
    uint32_t signs = t.nonzero ? (window << length) >> (32 - t.nonzero) : 0;
    for (int j = book.dimension - 1; j >= 0; --j) {
      int v = t.value[j];
      if (v != 0 && t.nonzero) {
        if (signs & 1u) v = -v;
        signs >>= 1;
      }
      d.value[j] = static_cast<int8_t>(v);
    }
    d.length = static_cast<uint8_t>(used);
    d.escape = t.escape;
  }
}

// The loop for one dimension and with or without escapes, so that every store has a fixed place
// and books without escapes never test for them.
template <int Dimension, bool Escapes>
int CAACHuffman::decode_run(const Book& book, const uint8_t* data, int64_t bytes, int64_t& position, int* values,
                            int count) const {
  const DirectTuple* direct = book.direct.data();
  int64_t pos = position;
  int* out = values;
  int* const end = values + count;
  // A full 8-byte peek holds at least 57 bits: a code word with its signs and two escapes of at
  // most 21 bits each fit, so no tuple taken here can run past the end of the data; after a
  // tuple without escapes (at most direct_bits bits) a second one fits as well.
  const int64_t last_peek = bytes * 8 - 57;
  while (out < end && pos <= last_peek) {
    uint64_t word;
    std::memcpy(&word, data + (pos >> 3), 8);
    word = __builtin_bswap64(word) << (pos & 7);
    const DirectTuple& d = direct[word >> (64 - direct_bits)];
    if (d.length == 0) break;
    int v[Dimension];
    for (int j = 0; j < Dimension; ++j) v[j] = d.value[j];
    int used = d.length;
    if (Escapes && d.escape) {
      bool bad = false;
      for (int j = 0; j < Dimension; ++j) {
        if (v[j] != escape_magnitude && v[j] != -escape_magnitude) continue;
        const uint64_t rest = word << used;
        const int prefix = std::countl_one(rest);
        if (prefix > escape_max_prefix) {
          bad = true;
          break;
        }
        const int width = prefix + 4;
        const int magnitude = (1 << width) + static_cast<int>((rest << (prefix + 1)) >> (64 - width));
        v[j] = v[j] < 0 ? -magnitude : magnitude;
        used += prefix + 1 + width;
      }
      if (bad) break;
      for (int j = 0; j < Dimension; ++j) out[j] = v[j];
      pos += used;
      out += Dimension;
      continue;
    }
    for (int j = 0; j < Dimension; ++j) out[j] = v[j];
    pos += used;
    out += Dimension;
    if (out == end) break;
    const DirectTuple& e = direct[(word << used) >> (64 - direct_bits)];
    if (e.length == 0 || (Escapes && e.escape)) continue;
    for (int j = 0; j < Dimension; ++j) out[j] = e.value[j];
    pos += e.length;
    out += Dimension;
  }
  position = pos;
  return static_cast<int>(out - values);
}

int CAACHuffman::decode_spectrum_run(const uint8_t* data, int64_t bytes, int64_t& position, int codebook,
                                     int* values, int count) const {
  const Book& book = books_[codebook];
  if (book.dimension == 4) return decode_run<4, false>(book, data, bytes, position, values, count);
  if (book.has_escape) return decode_run<2, true>(book, data, bytes, position, values, count);
  return decode_run<2, false>(book, data, bytes, position, values, count);
}

}  // namespace meliora
