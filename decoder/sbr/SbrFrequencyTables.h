#pragma once
#include "sbr/SbrTypes.h"

namespace sbr {

// Builds the master, high, low, noise and limiter band tables and the HF patches for a header
// at the given output rate. False when the header describes no usable band layout.
bool BuildFrequencyTables(const Header& header, int output_rate, FrequencyTables& tables);

// Rebuilds only the limiter table (it depends on bs_limiter_bands, which may change alone).
void BuildLimiterTable(const Header& header, FrequencyTables& tables);

}  // namespace sbr
