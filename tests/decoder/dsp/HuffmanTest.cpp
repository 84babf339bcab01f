/*
 * Checks the AAC Huffman decoders against slow bit-by-bit references built here. TreeWalker turns
 * a code book into a binary tree and decodes one bit at a time; a CHuffmanTable lookup must match
 * it on status, symbol and bits consumed, including on inputs cut short and on an incomplete code.
 * reference_tuple adds sign and escape bits to the tree walk, so CAACHuffman::decode_spectrum can
 * be compared with it on random streams. The run decoder is checked against tuple-by-tuple
 * decoding. Fixed cases pin the scalefactor offset and the sign and escape layouts, and the
 * generated books are compared with the shared tables when those files are present.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "TestBitReader.h"
#include "tables/CAACHuffman.h"

using namespace meliora;

namespace {

// The reference: walk the code tree one bit at a time.
struct TreeWalker {
  // A tree node: child holds indices into nodes for bits 0 and 1, with -1 meaning no branch, and
  // symbol stays -1 on inner nodes.
  struct Node {
    int child[2] = {-1, -1};
    int symbol = -1;
  };
  // Index 0 is the root, so a fresh walker holds a single empty node.
  std::vector<Node> nodes{Node{}};

  // Each code word is inserted from its most significant bit down, over exactly length bits,
  // creating missing children. For example, code 0x6 with length 3 (110) follows child[1],
  // child[1], child[0]. The position in codes becomes the symbol.
  TreeWalker(const HuffmanCode* codes, int count) {
    for (int s = 0; s < count; ++s) {
      int n = 0;
      for (int i = codes[s].length - 1; i >= 0; --i) {
        const int bit = (codes[s].code >> i) & 1;
        if (nodes[n].child[bit] < 0) {
          nodes[n].child[bit] = static_cast<int>(nodes.size());
          nodes.emplace_back();
        }
        n = nodes[n].child[bit];
      }
      // If two entries share a code word, the later index overwrites the leaf's symbol.
      nodes[n].symbol = s;
    }
  }

  // Returns huffman_past_end when the data runs out before a leaf and huffman_invalid_code when a
  // bit leads to a missing child. The symbol is written only on huffman_ok.
  int decode(TestBitReader& r, int& symbol) const {
    int n = 0;
    while (nodes[n].symbol < 0) {
      if (r.bits_left() < 1) return huffman_past_end;
      const int next = nodes[n].child[r.show_bits(1)];
      // The bit is consumed before the missing-child check, so a failed walk has still moved the
      // reader; expect_same compares positions only on success.
      r.skip_bits(1);
      if (next < 0) return huffman_invalid_code;
      n = next;
    }
    symbol = nodes[n].symbol;
    return huffman_ok;
  }
};

struct Book {
  const char* name;
  const HuffmanCode* codes;
  int count;
};

// Returns the scalefactor book followed by spectrum books 1 to 11, giving twelve books. All
// spectrum books carry the same name, so messages tell them apart only by symbol.
std::vector<Book> all_books() {
  std::vector<Book> books{{"scalefactor", scalefactor_huffman_codes, scalefactor_huffman_entries}};
  for (int cb = 1; cb <= 11; ++cb) books.push_back({"spectrum", spectrum_codebooks[cb].codes, spectrum_codebooks[cb].entries});
  return books;
}

// Compares status, symbol and bits consumed of the lookup table and the tree on one input.
void expect_same(const CHuffmanTable& table, const TreeWalker& tree, const TestBitReader& input, const std::string& what) {
  // Separate copies let both decoders start at the same position while the caller's input stays
  // unchanged.
  TestBitReader a = input, b = input;
  // -7 is only a filler; symbols are compared only when both decoders report huffman_ok.
  int sa = -7, sb = -7;
  const int ra = table.decode(a, sa);
  const int rb = tree.decode(b, sb);
  // A status mismatch returns from this helper before symbols and positions are compared; the
  // calling test goes on.
  ASSERT_EQ(ra, rb) << what;
  if (ra == huffman_ok) {
    EXPECT_EQ(sa, sb) << what;
    EXPECT_EQ(a.pos, b.pos) << what;
  }
}

}  // namespace

TEST(Huffman, LookupGivesWhatTheTreeWalkGives) {
  std::mt19937 rng(1234);
  for (const Book& book : all_books()) {
    // The lookup table gets a root width of 8.
    const CHuffmanTable table(book.codes, book.count, 8);
    const TreeWalker tree(book.codes, book.count);
    for (int s = 0; s < book.count; ++s) {
      // Every code word, followed by random bits, cut short at every length.
      TestBitReader full;
      full.push(book.codes[s].code, book.codes[s].length);
      // Thirty-two random bits follow the code word, so a lookup that peeks past the word's end
      // sees arbitrary data rather than the zeros TestBitReader returns past the end.
      full.push(rng(), 32);
      // Cuts run from no bits to one bit past the code word. For a five-bit word that gives seven
      // prefixes, with cut 5 being exactly the word, plus the full input checked below.
      for (int cut = 0; cut <= book.codes[s].length + 1; ++cut) {
        TestBitReader in;
        in.bits.assign(full.bits.begin(), full.bits.begin() + cut);
        expect_same(table, tree, in, std::string(book.name) + " symbol " + std::to_string(s) + " cut " + std::to_string(cut));
      }
      expect_same(table, tree, full, std::string(book.name) + " symbol " + std::to_string(s));
    }
    for (int trial = 0; trial < 2000; ++trial) {
      TestBitReader in;
      in.push(rng(), 32);
      // rng() % 33 keeps between 0 and 32 of the 32 random bits, so empty and partial inputs are
      // covered too.
      in.bits.resize(rng() % 33);
      expect_same(table, tree, in, std::string(book.name) + " random");
    }
  }
}

TEST(Huffman, IncompleteCodeReportsInvalidWordOrEnd) {
  // 0, 10 and 110 leave 111 without a code word.
  const HuffmanCode codes[] = {{0x0, 1}, {0x2, 2}, {0x6, 3}};
  // Expected status for each bit sequence: 111 has no code word even with more bits after it, 11
  // could still become 110 or 111 and so runs past the end, and 110 decodes to symbol 2.
  struct Case {
    std::vector<uint8_t> bits;
    int status;
  } cases[] = {
      {{1, 1, 1}, huffman_invalid_code},
      {{1, 1, 1, 0, 0}, huffman_invalid_code},
      {{1, 1}, huffman_past_end},
      {{1, 1, 0}, huffman_ok},
  };
  // Root widths below, near and above the longest three-bit code word, so the table is exercised
  // in layouts both shorter and longer than the code.
  for (int root : {1, 2, 8}) {
    const CHuffmanTable table(codes, 3, root);
    const TreeWalker tree(codes, 3);
    for (const Case& c : cases) {
      TestBitReader in;
      in.bits = c.bits;
      int symbol = -1;
      // The status check decodes a copy, so that expect_same still receives the untouched input.
      TestBitReader copy = in;
      EXPECT_EQ(table.decode(copy, symbol), c.status) << "root " << root;
      expect_same(table, tree, in, "root " + std::to_string(root));
    }
  }
}

// The scalefactor difference is the code word's index minus 60: index 0 gives -60, index 60 gives
// 0 and index 120 gives +60.
TEST(Huffman, ScalefactorDifferenceIsIndexMinus60) {
  const CAACHuffman& h = CAACHuffman::instance();
  for (int index : {0, 59, 60, 61, 120}) {
    TestBitReader in;
    in.push(scalefactor_huffman_codes[index].code, scalefactor_huffman_codes[index].length);
    int diff = 999;
    ASSERT_EQ(h.decode_scalefactor(in, diff), huffman_ok);
    EXPECT_EQ(diff, index - 60);
    // No bits may be left, so the decoder consumed exactly the code word's length.
    EXPECT_EQ(in.bits_left(), 0);
  }
}

namespace {

// One fixed spectrum input: a code word chosen by book and index, then tail fields pushed most
// significant bit first as (value, width). Values and bits_left are checked only when the expected
// status is huffman_ok.
struct SpectrumCase {
  const char* name;
  int codebook;
  int index;
  std::vector<std::pair<uint32_t, int>> tail;  // further fields after the code word
  int status;
  std::vector<int> values;
  int bits_left;
};

}  // namespace

// Worked cases. In book 3, index 33 unpacks to {1,0,2,0}, and the signs 10 negate the first
// non-zero value only, giving {-1,0,2,0}. In book 11, index 16*17+1 gives {16,1}; the signs 01
// negate the 1, and escape prefix 0 with word 5 gives 16+5=21. Two escapes: signs 10, then prefix
// 0 with word 0 gives -16, and prefix 1 with the five-bit word 31 gives 32+31=63.
TEST(Huffman, SpectrumTuplesWithSignsAndEscapes) {
  // Index layouts: book 1 (signed, radix 3, offset 1), book 3 (unsigned, radix 3), book 11
  // (unsigned, radix 17, 16 = escape).
  const SpectrumCase cases[] = {
      {"signed book carries its sign", 1, 1, {}, huffman_ok, {-1, -1, -1, 0}, 0},
      {"unsigned book reads a sign per non-zero value", 3, 1 * 27 + 0 * 9 + 2 * 3 + 0, {{0b10, 2}}, huffman_ok, {-1, 0, 2, 0}, 0},
      {"missing sign bit", 3, 1 * 27 + 2 * 3, {{0b1, 1}}, huffman_past_end, {}, 0},
      {"escape with 0 prefix bits", 11, 16 * 17 + 1, {{0b01, 2}, {0b0, 1}, {0x5, 4}}, huffman_ok, {21, -1}, 0},
      {"escape with 8 prefix bits", 11, 3 * 17 + 16, {{0b00, 2}, {0x1FE, 9}, {0xABC, 12}}, huffman_ok, {3, 4096 + 0xABC}, 0},
      {"escape with 9 prefix bits", 11, 16, {{0b1, 1}, {0x1FF, 9}, {0, 13}}, huffman_invalid_escape, {}, 13},
      {"escape word cut short", 11, 16, {{0b0, 1}, {0b10, 2}, {0x3, 3}}, huffman_past_end, {}, 0},
      {"two escapes in order", 11, 16 * 17 + 16, {{0b10, 2}, {0b0, 1}, {0x0, 4}, {0b10, 2}, {0x1F, 5}}, huffman_ok, {-16, 63}, 0},
      {"16 without escape in book 9 is impossible; plain pair", 9, 12 * 13 + 12, {{0b00, 2}}, huffman_ok, {12, 12}, 0},
  };
  const CAACHuffman& h = CAACHuffman::instance();
  for (const SpectrumCase& c : cases) {
    TestBitReader in;
    // The code word comes from the chosen book's own table at the case's index.
    const HuffmanCode& code = spectrum_codebooks[c.codebook].codes[c.index];
    in.push(code.code, code.length);
    for (auto [value, width] : c.tail) in.push(value, width);
    // Four zeroed slots hold either a quad or a pair, so a pair book leaves the last two
    // untouched.
    int values[4] = {};
    ASSERT_EQ(h.decode_spectrum(in, c.codebook, values), c.status) << c.name;
    // For a failing case only the status is checked; values and bits_left are skipped.
    if (c.status != huffman_ok) continue;
    for (size_t j = 0; j < c.values.size(); ++j) EXPECT_EQ(values[j], c.values[j]) << c.name << " value " << j;
    EXPECT_EQ(in.bits_left(), c.bits_left) << c.name;
  }
}

// The code books are generated from the shared table files; when those sit beside the clone the
// generated books are checked against them.
TEST(Huffman, GeneratedCodebooksMatchTheSharedTables) {
  // The folder comes from the build-defined macro FRAMESCOPE_AAC_TABLES.
  const std::string folder = FRAMESCOPE_AAC_TABLES;
  if (!std::ifstream(folder + "/aac_spectrum_cb01.tsv")) GTEST_SKIP() << "no shared table files beside the source tree";
  // Skips one header line, then reads tab-separated rows: the index, then value_columns value
  // fields, then the length, then the code in hex. Scalefactor rows (one value column) have the
  // length in field 2; quad books have it in field 5. The row count must equal the entry count.
  auto check = [&](const std::string& file, const HuffmanCode* codes, int count, int value_columns) {
    std::ifstream in(folder + "/" + file);
    std::string line;
    std::getline(in, line);
    int rows = 0;
    while (std::getline(in, line)) {
      std::istringstream cols(line);
      std::vector<std::string> f;
      for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
      const int index = std::stoi(f[0]);
      // The index is bounded before it is used to read codes.
      ASSERT_LT(index, count) << file;
      EXPECT_EQ(codes[index].length, std::stoi(f[1 + value_columns])) << file << " " << index;
      EXPECT_EQ(codes[index].code, std::stoul(f[2 + value_columns], nullptr, 16)) << file << " " << index;
      ++rows;
    }
    EXPECT_EQ(rows, count) << file;
  };
  check("aac_scalefactor_huffman.tsv", scalefactor_huffman_codes, scalefactor_huffman_entries, 1);
  for (int cb = 1; cb <= 11; ++cb) {
    char name[32];
    // File names are zero-padded, so book 1 reads aac_spectrum_cb01.tsv.
    std::snprintf(name, sizeof name, "aac_spectrum_cb%02d.tsv", cb);
    check(name, spectrum_codebooks[cb].codes, spectrum_codebooks[cb].entries, spectrum_codebooks[cb].dimension);
  }
}

namespace {

// Reference for a whole spectral tuple: tree walk, then sign and escape bits one at a time.
int reference_tuple(TestBitReader& r, int codebook, int* values) {
  // The book's dimension, radix, offset, sign and escape flags drive the steps below.
  const SpectrumCodebook& book = spectrum_codebooks[codebook];
  // Trees for books 0 to 11 are built on the first call and reused, indexed directly by book
  // number.
  static const std::vector<TreeWalker> trees = [] {
    std::vector<TreeWalker> t;
    for (int cb = 0; cb <= 11; ++cb) t.emplace_back(spectrum_codebooks[cb].codes, spectrum_codebooks[cb].entries);
    return t;
  }();
  const TreeWalker& tree = trees[codebook];
  int index = 0;
  const int status = tree.decode(r, index);
  if (status != huffman_ok) return status;
  // The index is split into dimension digits in base radix, and the last value takes the least
  // significant digit. For book 1 (radix 3, offset 1), index 1 gives digits 0,0,0,1 and values
  // {-1,-1,-1,0}.
  for (int j = book.dimension - 1; j >= 0; --j) {
    values[j] = index % book.radix - book.value_offset;
    index /= book.radix;
  }
  // Reads one bit into out, or returns false without touching out once the data is exhausted.
  auto bit = [&](int& out) {
    if (r.bits_left() < 1) return false;
    out = static_cast<int>(r.show_bits(1));
    r.skip_bits(1);
    return true;
  };
  // Unsigned books take one sign bit for each non-zero value, in value order, and 1 negates; zeros
  // take no bit.
  if (!book.is_signed)
    for (int j = 0; j < book.dimension; ++j) {
      int b = 0;
      if (values[j] == 0) continue;
      if (!bit(b)) return huffman_past_end;
      if (b) values[j] = -values[j];
    }
  if (!book.has_escape) return huffman_ok;
  // All sign bits come before any escape. Each value of magnitude 16 then reads a run of ones
  // ended by a zero, where a ninth one gives huffman_invalid_escape, followed by prefix+4 bits.
  // The magnitude becomes 2^(prefix+4)+word and keeps its sign, so prefix 8 with word 0xABC gives
  // 4096+0xABC.
  for (int j = 0; j < book.dimension; ++j) {
    if (std::abs(values[j]) != 16) continue;
    int prefix = 0, b = 0;
    for (;;) {
      if (!bit(b)) return huffman_past_end;
      if (!b) break;
      if (++prefix > 8) return huffman_invalid_escape;
    }
    int word = 0;
    for (int i = 0; i < prefix + 4; ++i) {
      if (!bit(b)) return huffman_past_end;
      word = word * 2 + b;
    }
    values[j] = (values[j] < 0 ? -1 : 1) * ((1 << (prefix + 4)) + word);
  }
  return huffman_ok;
}

}  // namespace

TEST(Huffman, SpectrumDecodingMatchesTheBitByBitReference) {
  std::mt19937 rng(99);
  const CAACHuffman& h = CAACHuffman::instance();
  for (int cb = 1; cb <= 11; ++cb) {
    const SpectrumCodebook& book = spectrum_codebooks[cb];
    for (int trial = 0; trial < 3000; ++trial) {
      TestBitReader in;
      // A real code word (escape-heavy for book 11) followed by random bits, cut anywhere.
      const int index = cb == 11 && trial % 3 == 0 ? 16 * 17 + static_cast<int>(rng() % 17) : static_cast<int>(rng() % book.entries);
      in.push(book.codes[index].code, book.codes[index].length);
      // Every fifth trial uses an all-ones tail: every sign bit is 1 and any escape prefix reaches
      // nine ones, which is huffman_invalid_escape.
      for (int k = 0; k < 3; ++k) in.push(trial % 5 == 0 ? 0xFFFFFFFFu : rng(), 32);
      // The stream is cut anywhere from empty to full length, so the code word, sign bits or
      // escape can end early.
      in.bits.resize(rng() % (in.bits.size() + 1));
      TestBitReader a = in, b = in;
      int va[4] = {}, vb[4] = {};
      const int sa = h.decode_spectrum(a, cb, va);
      const int sb = reference_tuple(b, cb, vb);
      // Statuses must match even on failure; values and final positions are compared only on
      // success.
      ASSERT_EQ(sa, sb) << "book " << cb << " trial " << trial;
      if (sa != huffman_ok) continue;
      for (int j = 0; j < book.dimension; ++j) ASSERT_EQ(va[j], vb[j]) << "book " << cb << " trial " << trial;
      ASSERT_EQ(a.pos, b.pos) << "book " << cb << " trial " << trial;
    }
  }
}

TEST(Huffman, DirectRunGivesWhatTupleByTupleDecodingGives) {
  std::mt19937 rng(7);
  const CAACHuffman& h = CAACHuffman::instance();
  for (int cb = 1; cb <= 11; ++cb) {
    const SpectrumCodebook& book = spectrum_codebooks[cb];
    for (int trial = 0; trial < 200; ++trial) {
      // Real code words with random sign bits and escapes, some of them broken (nine prefix
      // bits), then random bits; decoded in runs that end anywhere.
      TestBitReader in;
      // Forty tuples, each a code word plus four random bits. In book 11, when the first value is
      // the escape value, a ten-bit field follows: 0x0F starts with a zero (prefix 0), while every
      // seventh trial uses 0x3FF, whose nine leading ones make the escape invalid.
      for (int t = 0; t < 40; ++t) {
        const int index = static_cast<int>(rng() % book.entries);
        in.push(book.codes[index].code, book.codes[index].length);
        in.push(rng(), 4);
        if (cb == 11 && index / 17 == 16) in.push(trial % 7 == 0 ? 0x3FF : 0x0F, 10);
      }
      in.push(rng(), 32);
      std::vector<uint8_t> bytes((in.bits.size() + 7) / 8, 0);
      // The bits are packed most significant bit first into bytes for the run decoder.
      for (size_t i = 0; i < in.bits.size(); ++i) bytes[i / 8] |= static_cast<uint8_t>(in.bits[i] << (7 - i % 8));
      // The bit vector is padded with zeros to whole bytes, so both views hold the same bits.
      in.bits.resize(bytes.size() * 8, 0);
      // Sixteen tuples' worth of values.
      const int count = 16 * book.dimension;

      TestBitReader one = in;
      // Four extra slots keep a tuple written near the end inside the buffer.
      std::vector<int> expected(count + 4, 0), got(count + 4, 0);
      int status_expected = huffman_ok;
      // Decoding stops at the first non-ok status, which becomes the expected status.
      for (int k = 0; k < count && status_expected == huffman_ok; k += book.dimension)
        status_expected = h.decode_spectrum(one, cb, expected.data() + k);

      TestBitReader run = in;
      int status_got = huffman_ok;
      for (int k = 0; k < count && status_got == huffman_ok;) {
        // The loop adds the run's return value to k as a count of values written. Whenever the run
        // stops short of count, one tuple is decoded with decode_spectrum, which either supplies
        // the failing status or lets the run resume. The final position check relies on run.pos
        // being advanced by both calls.
        k += h.decode_spectrum_run(bytes.data(), static_cast<int64_t>(bytes.size()), run.pos, cb, got.data() + k, count - k);
        if (k >= count) break;
        status_got = h.decode_spectrum(run, cb, got.data() + k);
        k += book.dimension;
      }
      ASSERT_EQ(status_got, status_expected) << "book " << cb << " trial " << trial;
      // After a failure only the status is compared, since the two paths may stop at different
      // points.
      if (status_expected != huffman_ok) continue;
      ASSERT_EQ(got, expected) << "book " << cb << " trial " << trial;
      ASSERT_EQ(run.pos, one.pos) << "book " << cb << " trial " << trial;
    }
  }
}
