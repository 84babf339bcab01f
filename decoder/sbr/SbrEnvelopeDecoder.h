#pragma once
#include "sbr/SbrChannelState.h"

namespace sbr {

// Dequantised envelope energies and noise floor levels of one channel and frame.
struct ChannelLevels {
  float env[kMaxEnvelopes][kMaxBands] = {};
  float noise[kMaxNoiseFloors][kMaxNoiseBands] = {};
};

// Turns the delta coded values of c into absolute indexes (time deltas against the state's
// last envelope) and updates the state. balance marks the second channel of a coupled pair,
// whose values step by two. False when an index leaves its range.
bool DecodeDeltas(ChannelFrame& c, const FrequencyTables& t, ChannelState& s, bool balance);

// Dequantises an uncoupled channel.
void Dequantize(const ChannelFrame& c, const FrequencyTables& t, ChannelLevels& out);

// Dequantises a coupled pair from the level channel a and the balance channel b.
void DequantizeCoupled(const ChannelFrame& a, const ChannelFrame& b, const FrequencyTables& t,
                       ChannelLevels& left, ChannelLevels& right);

}  // namespace sbr
