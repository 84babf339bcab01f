#pragma once
#include "sbr/SbrChannelState.h"

namespace sbr {

// Builds the high band x_high[slot][band] for the slots of the frame's time grid by patching
// the low band with inverse filtering (covariance method LPC and chirp factors).
// Updates the chirp factors and inverse filtering modes kept in the state.
void GenerateHighBand(const ChannelFrame& c, const FrequencyTables& t, ChannelState& s,
                      cfloat (*x_high)[kMaxBands]);

}  // namespace sbr
