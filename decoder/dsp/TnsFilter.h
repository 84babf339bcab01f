// Temporal noise shaping: coefficient decoding and all-pole filtering of the spectrum.
#pragma once

#include <cstdint>

namespace meliora {

constexpr int tns_max_coefficients = 32;

// One filter as transmitted. coef holds the raw coefficient fields (coef_res + 3 - coef_compress
// bits each, unsigned as read).
struct TnsFilterParams {
  int length;
  int order;
  int direction;      // 1: filter from the top line downwards
  int coef_compress;
  const uint8_t* coef;
};

// Reflection coefficient of one raw field; coef_res is the 1-bit field (0: 3 bits, 1: 4 bits).
float tns_parcor(int coef_res, int coef_compress, unsigned raw);

// LPC polynomial a[0..order] (a[0] = 1) from order raw fields.
void tns_lpc(int coef_res, int coef_compress, const uint8_t* raw, int order, float* lpc);

// y[n] = x[n] - sum a[i] y[n-i] over count lines, upwards from coef[0] or downwards from
// coef[count-1].
void tns_filter(float* coef, int count, bool downward, const float* lpc, int order);

// All filters of one window (1024 lines long, 128 short): the first filter covers the top
// `length` bands below num_swb, each next one the bands below; band borders are capped at
// band_limit = min(max_sfb, TNS_MAX_BANDS); orders are cut to max_order.
void tns_apply_window(float* spectrum, const uint16_t* swb_offset, int num_swb, int band_limit,
                      int max_order, int coef_res, const TnsFilterParams* filters, int n_filt);

}  // namespace meliora
