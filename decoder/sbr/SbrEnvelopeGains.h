#pragma once
#include "sbr/SbrEnvelopeDecoder.h"

namespace sbr {

// The levels that scale one envelope of the generated high band, per QMF band m (kx + m):
// the signal gain, the noise level and the sinusoid level.
struct EnvelopeGains {
  float gain[kMaxBands], noise[kMaxBands], sine[kMaxBands];
};

// Where each envelope adds a sinusoid: the middle QMF band of each high resolution band that
// asks for one (from the start of the frame only where the previous frame had it there).
void SinusoidPositions(const ChannelFrame& c, const FrequencyTables& t, const ChannelState& s,
                       int (*s_index)[kMaxBands]);

// The energies of the generated high band over slots slot0 to slot1 averaged over each band
// of envelope e's resolution, per QMF band m (when the header does not interpolate them).
void BandAveragedEnergies(const ChannelFrame& c, const FrequencyTables& t, int e, int slot0, int slot1,
                          const cfloat (*x_high)[kMaxBands], float* e_curr);

// The gains of envelope e from the transmitted levels and the energies e_curr of the generated
// high band over the envelope's slots, after the gain limiter and the compensation boost.
void ComputeEnvelopeGains(const ChannelFrame& c, const ChannelLevels& lv, const Header& h, const FrequencyTables& t,
                          int e, const int* s_index, bool transient, const float* e_curr, EnvelopeGains& g);

}  // namespace sbr
