// Eight DCT-IVs of one size at once, one per vector lane, through a complex FFT of half the size
// with a rotation before and after.
#pragma once

#include <memory>
#include <vector>

#include "dsp/Dct4Rotation.h"
#include "dsp/LaneFft.h"
#include "dsp/SimdVector.h"

namespace meliora {

class LaneDct4 {
public:
  // size: M, a power of two from 8 up.
  explicit LaneDct4(int size);

  int size() const { return size_; }

  // out[k] = 1/M sum_{n<M} in[n] cos(pi/M (n + 1/2)(k + 1/2)) in every lane; in and out may be
  // the same array.
  void transform(const simd::f8* in, simd::f8* out);

private:
  int size_;
  LaneFft fft_;
  Dct4Rotation rotation_;
  // Vectors through new[], which keeps their alignment (a container's allocator may not).
  std::unique_ptr<simd::f8[]> re_, im_;
};

}  // namespace meliora
