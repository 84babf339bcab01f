// The AAC core's Huffman decoding: scale factor differences and spectral tuples with their sign
// bits and escape sequences.
#pragma once

#include <array>
#include <cstdint>

#include "tables/CHuffmanTable.h"

namespace meliora {

class CAACHuffman {
public:
  // Built once, on first use.
  static const CAACHuffman& instance();

  // Difference of one scale factor, intensity position or noise energy (-60..60).
  template <class Reader>
  int decode_scalefactor(Reader& reader, int& difference) const {
    int index = 0;
    const int status = scalefactor_.decode(reader, index);
    if (status == huffman_ok) difference = index - scalefactor_huffman_offset;
    return status;
  }

  // Index of the next code word of spectrum book 1..11, without signs or escapes.
  template <class Reader>
  int decode_spectrum_index(Reader& reader, int codebook, int& index) const {
    return books_[codebook].table.decode(reader, index);
  }

  // One tuple of book 1..11 (4 values for books 1-4, else 2) as signed quantised values,
  // sign bits and escape sequences included. On failure values[] is unspecified.
  template <class Reader>
  int decode_spectrum(Reader& reader, int codebook, int* values) const {
    const Book& book = books_[codebook];
    // One peek serves the code word and its sign bits (at most 16 + 4 bits).
    const uint32_t window = reader.show_bits(32);
    int index = 0;
    const int length = book.table.lookup(window, index);
    const int64_t left = reader.bits_left();
    if (length == 0) return index > left ? huffman_past_end : huffman_invalid_code;
    const Tuple& t = book.tuples[index];
    const int used = length + t.nonzero;  // signed books have nonzero = 0
    if (used > left) return huffman_past_end;
    reader.skip_bits(used);
    if (!t.nonzero) {
      for (int j = 0; j < book.dimension; ++j) values[j] = t.value[j];
      return huffman_ok;
    }
    uint32_t signs = (window << length) >> (32 - t.nonzero);
    for (int j = book.dimension - 1; j >= 0; --j) {
      int v = t.value[j];
      if (v != 0) {
        if (signs & 1u) v = -v;
        signs >>= 1;
      }
      values[j] = v;
    }
    if (!t.escape) return huffman_ok;
    for (int j = 0; j < book.dimension; ++j) {
      if (values[j] != escape_magnitude && values[j] != -escape_magnitude) continue;
      const int status = read_escape(reader, values[j]);
      if (status != huffman_ok) return status;
    }
    return huffman_ok;
  }

  // Tuples of book 1..11 straight from a byte buffer, count values (a multiple of the book's
  // dimension) from bit `position` of data (bytes long), while each tuple's code word and sign
  // bits take one table lookup; escapes included. Stops before the first tuple that needs
  // decode_spectrum (a long or invalid code word, a bad escape, the last 8 bytes of the data);
  // returns the values decoded and moves position past them.
  int decode_spectrum_run(const uint8_t* data, int64_t bytes, int64_t& position, int codebook, int* values,
                          int count) const;

  const CHuffmanTable& scalefactor_table() const { return scalefactor_; }
  const CHuffmanTable& spectrum_table(int codebook) const { return books_[codebook].table; }

private:
  struct Tuple {
    int8_t value[4];  // magnitudes for unsigned books
    uint8_t nonzero;  // sign bits that follow (unsigned books only)
    bool escape;      // a magnitude of 16 (book 11)
  };
  // A whole tuple by its first direct_bits bits: code word and sign bits within them.
  static constexpr int direct_bits = 10;
  struct DirectTuple {
    int8_t value[4];  // signed values; +-16 waits for its escape
    uint8_t length;   // code word and sign bits; 0: decode_spectrum must take the tuple
    bool escape;
  };
  struct Book {
    CHuffmanTable table;
    std::array<Tuple, 289> tuples;
    std::array<DirectTuple, 1 << direct_bits> direct;
    int dimension;
    bool is_signed;
    bool has_escape;
  };

  CAACHuffman();
  void build_direct(Book& book);
  template <int Dimension, bool Escapes>
  int decode_run(const Book& book, const uint8_t* data, int64_t bytes, int64_t& position, int* values,
                 int count) const;

  template <class Reader>
  static int read_escape(Reader& reader, int& value) {
    int prefix = 0;
    for (;;) {
      if (reader.bits_left() < 1) return huffman_past_end;
      const uint32_t bit = reader.show_bits(1);
      reader.skip_bits(1);
      if (!bit) break;
      if (++prefix > escape_max_prefix) return huffman_invalid_escape;
    }
    const int width = prefix + 4;
    if (width > reader.bits_left()) return huffman_past_end;
    const int magnitude = (1 << width) + static_cast<int>(reader.show_bits(width));
    reader.skip_bits(width);
    value = value < 0 ? -magnitude : magnitude;
    return huffman_ok;
  }

  CHuffmanTable scalefactor_;
  std::array<Book, 12> books_;
};

}  // namespace meliora
