/*
 * Turns one frame's spectrum into 1024 output samples. A long frame runs one 1024-coefficient
 * DCT-IV and windows it while reading, while an eight-short frame runs its eight 128-coefficient
 * DCT-IVs side by side in vector lanes and overlap-adds the eight windows in buffer_. Either way
 * the first windowed half is added to the caller's overlap to form output, and the second half
 * replaces overlap for the next frame.
 */
#include "dsp/CFilterBank.h"

#include <cstring>

#include "dsp/SimdClones.h"
#include "dsp/WindowTables.h"

namespace meliora {

namespace {
constexpr int frame = 1024;
constexpr int short_length = 128;
// Flat part before the first short window of a frame: (1024 - 128) / 2.
constexpr int short_start = 448;
}  // namespace

// long_ is built for N = 2048 and short_ for 128 points.
CFilterBank::CFilterBank() : long_(2 * frame), short_(short_length) {}

MELIORA_SIMD_CLONES void CFilterBank::short_transforms(const float* spectrum) {
  for (int block = 0; block < short_length / 8; ++block) {
    simd::f8 rows[8];
    // Row w takes eight coefficients of window w; after the transpose each vector holds one
    // coefficient of all eight windows, so lane w carries window w through the transform.
    for (int w = 0; w < 8; ++w) simd::load(rows[w], spectrum + w * short_length + 8 * block);
    simd::transpose(rows);
    for (int i = 0; i < 8; ++i) short_lanes_[8 * block + i] = rows[i];
  }
  short_.transform(short_lanes_, short_lanes_);
  for (int block = 0; block < short_length / 8; ++block) {
    simd::f8 rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = short_lanes_[8 * block + i];
    // The transpose back returns lane w to row w of short_dct_.
    simd::transpose(rows);
    for (int w = 0; w < 8; ++w) simd::store(short_dct_[w] + 8 * block, rows[w]);
  }
}

MELIORA_SIMD_CLONES void CFilterBank::synthesize(const float* spectrum, int window_sequence, int shape, int previous_shape,
                             float* overlap, float* output) {
  float* y = buffer_;
  if (window_sequence == EIGHT_SHORT_SEQUENCE) {
    const float* rise_first = window_slope(previous_shape, true);
    const float* slope = window_slope(shape, true);
    // The short windows only write y[448..1599] (the last one starts at 448 + 7 * 128 = 1344 and
    // spans 256), so the rest must start at zero.
    std::memset(y, 0, sizeof(buffer_));
    short_transforms(spectrum);
    for (int w = 0; w < 8; ++w) {
      CImdct::unfold(short_dct_[w], short_length, short_buffer_);
      // Only the first short window rises with the previous frame's shape; each later one meets
      // its neighbour with the current shape.
      const float* rise = w == 0 ? rise_first : slope;
      float* dst = y + short_start + w * short_length;
      for (int n = 0; n < short_length; ++n) {
        dst[n] += short_buffer_[n] * rise[n];
        dst[short_length + n] += short_buffer_[short_length + n] * slope[short_length - 1 - n];
      }
    }
    for (int n = 0; n < frame; ++n) output[n] = overlap[n] + y[n];
    // The tails of windows 3 to 7 land in y[1024..1599] and become the next overlap; y[1600..2047]
    // stays zero.
    std::memcpy(overlap, y + frame, frame * sizeof(float));
    return;
  }

  // The long IMDCT's 2048 outputs are its DCT-IV c unfolded (CImdct::unfold), read straight
  // from c as they are windowed: y[n] = c[512 + n], y[512 + n] = -c[1023 - n],
  // y[1024 + n] = -c[511 - n] and y[1536 + n] = -c[n] for n < 512.
  float* c = y;
  // c shares buffer_ with y: the 2048 unfolded samples are never stored.
  long_.dct4(spectrum, c);
  const int half = frame / 2;
  if (window_sequence == LONG_STOP_SEQUENCE) {
    const float* rise = window_slope(previous_shape, true);
    // LONG_STOP: the first 448 samples take overlap alone, the next 128 rise with the short slope,
    // and the rest are taken at full weight.
    for (int n = 0; n < short_start; ++n) output[n] = overlap[n];
    for (int n = short_start; n < half; ++n) output[n] = overlap[n] + c[half + n] * rise[n - short_start];
    for (int n = half; n < short_start + short_length; ++n)
      output[n] = overlap[n] + -c[frame + half - 1 - n] * rise[n - short_start];
    for (int n = short_start + short_length; n < frame; ++n) output[n] = overlap[n] + -c[frame + half - 1 - n];
  } else {
    // ONLY_LONG and LONG_START rise over all 1024 samples.
    const float* rise = window_slope(previous_shape, false);
    for (int n = 0; n < half; ++n) output[n] = overlap[n] + c[half + n] * rise[n];
    for (int n = half; n < frame; ++n) output[n] = overlap[n] + -c[frame + half - 1 - n] * rise[n];
  }

  if (window_sequence == LONG_START_SEQUENCE) {
    const float* fall = window_slope(shape, true);
    // LONG_START: overlap keeps 448 samples at full weight, falls over 128 with the short slope,
    // then holds 448 zeros.
    for (int n = 0; n < short_start; ++n) overlap[n] = -c[half - 1 - n];
    // The slope read backwards serves as the fall: n = 448 takes fall[127], n = 575 takes fall[0].
    for (int n = short_start; n < half; ++n) overlap[n] = -c[half - 1 - n] * fall[short_length - 1 - (n - short_start)];
    for (int n = half; n < short_start + short_length; ++n)
      overlap[n] = -c[n - half] * fall[short_length - 1 - (n - short_start)];
    for (int n = short_start + short_length; n < frame; ++n) overlap[n] = 0.0f;
  } else {
    const float* fall = window_slope(shape, false);
    // Otherwise the long slope, read backwards from fall[1023].
    for (int n = 0; n < half; ++n) overlap[n] = -c[half - 1 - n] * fall[frame - 1 - n];
    for (int n = half; n < frame; ++n) overlap[n] = -c[n - half] * fall[frame - 1 - n];
  }
}

}  // namespace meliora
