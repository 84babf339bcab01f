#pragma once
#include "BitReader.h"

#include <cstddef>
#include <cstdint>

class SyntaxTracer;

// The shared bit reader over an SBR payload, and over the PS data inside it, with what tracing their
// syntax needs: both parsers use it, so it sits below sbr/ and ps/.
class SbrBitReader {
public:
  SbrBitReader(const uint8_t* data, int total_bits, int start_bit = 0)
      : bits_(data, aac::BitReader::Bits{static_cast<size_t>(total_bits)}, static_cast<size_t>(start_bit)) {}

  unsigned read(int n) { return bits_.Read(n); }
  unsigned bit() { return bits_.Read(1); }
  // n >= 0.
  void skip(int n) { bits_.Skip(static_cast<size_t>(n)); }
  int position() const { return static_cast<int>(bits_.Position()); }
  // While a frame's syntax is traced: the tracer, and the frame bit of payload bit 0.
  void attach(SyntaxTracer* tracer, int64_t origin) {
    tracer_ = tracer;
    origin_ = origin;
  }
  SyntaxTracer* tracer() const { return tracer_; }
  int64_t frame_bit() const { return origin_ + position(); }
  int bits_left() const { return static_cast<int>(bits_.BitsLeft()); }
  bool overrun() const { return bits_.Overrun(); }

private:
  aac::BitReader bits_;
  SyntaxTracer* tracer_ = nullptr;
  int64_t origin_ = 0;
};
