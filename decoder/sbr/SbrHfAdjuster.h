#pragma once
#include "sbr/SbrEnvelopeDecoder.h"

namespace sbr {

// Scales the generated high band to the transmitted envelopes and adds noise and sinusoids
// (gain limiter, compensation boost, gain smoothing); the result goes to the state's y for
// the frame's time grid.
void AdjustHighBand(const ChannelFrame& c, const ChannelLevels& levels, const Header& h, const FrequencyTables& t,
                    ChannelState& s, const cfloat (*x_high)[kMaxBands]);

}  // namespace sbr
