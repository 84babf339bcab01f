/*
 * Looks up sampling-rate band limits from the tables in BandTables.h.
 */
#include "tables/BandTables.h"

namespace meliora {

int sampling_frequency_index_for_rate(int hz) {
  if (hz <= 0) return -1;
  // The first index in table order whose lowest rate is at most hz wins; -1 entries are skipped,
  // and a rate below all entries gives -1.
  for (int i = 0; i < num_sampling_frequency_indexes; ++i)
    if (sampling_frequency_map_from[i] >= 0 && hz >= sampling_frequency_map_from[i]) return i;
  return -1;
}

int tns_max_bands(int sf_index, bool short_window, int object_type) {
  if (object_type == 3)
    return short_window ? tns_max_bands_short_ssr[sf_index] : tns_max_bands_long_ssr[sf_index];
  return short_window ? tns_max_bands_short_main_lc[sf_index] : tns_max_bands_long_main_lc[sf_index];
}

int tns_max_order(bool short_window, int object_type) {
  if (short_window) return 7;
  return object_type == 1 ? 20 : 12;
}

}  // namespace meliora
