#pragma once
#include <cstdint>

class SyntaxTracer;

// MSB-first reader over an SBR payload, and over the PS data inside it: both parsers use it, so it
// sits below sbr/ and ps/. Reads past the end give zero bits and set the overrun flag, so a
// truncated payload can be told from a consistent one afterwards.
class SbrBitReader {
public:
  SbrBitReader(const uint8_t* data, int total_bits, int start_bit = 0)
      : data_(data), total_(total_bits), pos_(start_bit) {}

  unsigned read(int n) {
    if (pos_ + n > total_) {
      unsigned v = 0;
      for (int i = 0; i < n; ++i) v = (v << 1) | bit();
      return v;
    }
    // Whole runs of a byte at a time while the bits are there.
    unsigned v = 0;
    while (n > 0) {
      const int offset = pos_ & 7;
      const int take = n < 8 - offset ? n : 8 - offset;
      v = (v << take) | ((data_[pos_ >> 3] >> (8 - offset - take)) & ((1u << take) - 1u));
      pos_ += take;
      n -= take;
    }
    return v;
  }
  unsigned bit() {
    if (pos_ >= total_) {
      overrun_ = true;
      return 0;
    }
    unsigned b = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u;
    ++pos_;
    return b;
  }
  void skip(int n) {
    pos_ += n;
    if (pos_ > total_) {
      overrun_ = true;
      pos_ = total_;
    }
  }
  int position() const { return pos_; }
  // While a frame's syntax is traced: the tracer, and the frame bit of payload bit 0.
  void attach(SyntaxTracer* tracer, int64_t origin) {
    tracer_ = tracer;
    origin_ = origin;
  }
  SyntaxTracer* tracer() const { return tracer_; }
  int64_t frame_bit() const { return origin_ + pos_; }
  int bits_left() const { return total_ - pos_; }
  bool overrun() const { return overrun_; }

private:
  const uint8_t* data_;
  int total_;
  int pos_;
  bool overrun_ = false;
  SyntaxTracer* tracer_ = nullptr;
  int64_t origin_ = 0;
};
