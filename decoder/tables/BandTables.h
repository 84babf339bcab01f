// Sampling-rate dependent band tables of the AAC core: scale factor band borders, TNS and
// prediction band limits.
#pragma once

#include <cstdint>

namespace meliora {

constexpr int num_sampling_frequency_indexes = 13;  // 0..12; 13, 14 reserved, 15 escape
constexpr int max_swb_long = 51;
constexpr int max_swb_short = 15;

extern const int sampling_frequencies[num_sampling_frequency_indexes];
// Lowest rate in Hz that uses the tables of each index (-1: index only reachable directly).
extern const int sampling_frequency_map_from[num_sampling_frequency_indexes];

extern const uint8_t num_swb_long[num_sampling_frequency_indexes];
extern const uint8_t num_swb_short[num_sampling_frequency_indexes];
extern const uint16_t* const swb_offset_long_tables[num_sampling_frequency_indexes];
extern const uint16_t* const swb_offset_short_tables[num_sampling_frequency_indexes];

extern const uint8_t tns_max_bands_long_main_lc[num_sampling_frequency_indexes];
extern const uint8_t tns_max_bands_short_main_lc[num_sampling_frequency_indexes];
extern const uint8_t tns_max_bands_long_ssr[num_sampling_frequency_indexes];
extern const uint8_t tns_max_bands_short_ssr[num_sampling_frequency_indexes];
extern const uint8_t pred_sfb_max[num_sampling_frequency_indexes];

// Index whose tables an arbitrary rate uses (an explicit rate in a configuration); -1 for rate <= 0.
int sampling_frequency_index_for_rate(int hz);

// Band borders of a window length: num_swb + 1 entries from 0 to 1024 (long) or 128 (short).
// sf_index must be 0..12.
inline const uint16_t* swb_offsets(int sf_index, bool short_window) {
  return short_window ? swb_offset_short_tables[sf_index] : swb_offset_long_tables[sf_index];
}
inline int num_swb(int sf_index, bool short_window) {
  return short_window ? num_swb_short[sf_index] : num_swb_long[sf_index];
}

// TNS_MAX_BANDS; object type 3 (SSR) has its own column.
int tns_max_bands(int sf_index, bool short_window, int object_type);
// TNS_MAX_ORDER: 20 for long windows of AAC Main (object type 1), 12 for other long windows, 7 short.
int tns_max_order(bool short_window, int object_type);

}  // namespace meliora
