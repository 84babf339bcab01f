/*
 * Temporal noise shaping has three steps. Each raw coefficient field becomes a reflection
 * coefficient, and the step-up recursion turns those into an LPC polynomial. tns_apply_window then
 * runs one all-pole filter per transmitted filter, over band ranges taken from the top of the
 * spectrum downwards.
 */
#include "dsp/TnsFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace meliora {

float tns_parcor(int coef_res, int coef_compress, unsigned raw) {
  const int res_bits = coef_res + 3;
  const int width = res_bits - coef_compress;
  // Sign extension, as an example: coef_res 1 and compress 0 give a width of 4, and raw 12 has bit
  // 3 set, so q = 12 - 16 = -4.
  int q = static_cast<int>(raw & ((1u << width) - 1));
  if (q & (1 << (width - 1))) q -= 1 << width;
  const double half_range = static_cast<double>(1 << (res_bits - 1));
  // Negative and non-negative steps use different divisors. With res_bits 4, q = 7 divides by
  // 7.5/(pi/2) and q = -8 divides by 8.5/(pi/2).
  const double iqfac = (half_range - 0.5) / (std::numbers::pi / 2);
  const double iqfac_m = (half_range + 0.5) / (std::numbers::pi / 2);
  return static_cast<float>(std::sin(q / (q >= 0 ? iqfac : iqfac_m)));
}

void tns_lpc(int coef_res, int coef_compress, const uint8_t* raw, int order, float* lpc) {
  float b[tns_max_coefficients + 1];
  lpc[0] = 1.0f;
  for (int m = 1; m <= order; ++m) {
    const float k = tns_parcor(coef_res, coef_compress, raw[m - 1]);
    // The copy into b is needed because the update reads lpc[m - i], which updating in place would
    // already have overwritten.
    for (int i = 1; i < m; ++i) b[i] = lpc[i] + k * lpc[m - i];
    for (int i = 1; i < m; ++i) lpc[i] = b[i];
    lpc[m] = k;
  }
}

void tns_filter(float* coef, int count, bool downward, const float* lpc, int order) {
  if (order <= 0) return;
  // Past outputs, newest first, at history[newest..newest + order): each output is written twice,
  // order apart, so the window never wraps and nothing moves.
  float history[2 * tns_max_coefficients] = {};
  int newest = 0;
  const int step = downward ? -1 : 1;
  float* x = downward ? coef + count - 1 : coef;
  for (int n = 0; n < count; ++n, x += step) {
    float y = *x;
    const float* state = history + newest;
    for (int i = 0; i < order; ++i) y -= lpc[i + 1] * state[i];
    // Example with order 3: outputs land at slots 2/5, then 1/4, then 0/3, and then 2/5 again. The
    // window at the newest slot always reads the last three outputs, newest first.
    newest = newest == 0 ? order - 1 : newest - 1;
    history[newest] = y;
    history[newest + order] = y;
    *x = y;
  }
}

void tns_apply_window(float* spectrum, const uint16_t* swb_offset, int num_swb, int band_limit,
                      int max_order, int coef_res, const TnsFilterParams* filters, int n_filt) {
  // Band borders above the limit collapse to the same line, so such filters end up with end <=
  // start.
  const int limit = std::min(band_limit, num_swb);
  int top = num_swb;
  for (int f = 0; f < n_filt; ++f) {
    const TnsFilterParams& filt = filters[f];
    // A filter longer than the bands that remain is cut at band 0.
    const int bottom = std::max(top - filt.length, 0);
    const int order = std::min(filt.order, std::min(max_order, tns_max_coefficients));
    const int start = swb_offset[std::min(bottom, limit)];
    const int end = swb_offset[std::min(top, limit)];
    // top moves down even when the filter below is skipped, so the next filter still starts where
    // this one's bands ended.
    top = bottom;
    if (order <= 0 || end <= start) continue;
    float lpc[tns_max_coefficients + 1];
    tns_lpc(coef_res, filt.coef_compress, filt.coef, order, lpc);
    tns_filter(spectrum + start, end - start, filt.direction != 0, lpc, order);
  }
}

}  // namespace meliora
