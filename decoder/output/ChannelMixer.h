#pragma once

// Where decoded channels go in the output, and the matrices that fold more channels into
// mono or stereo. Decoded order is bitstream order (centre, left, right, further pairs, LFE).
namespace channel_mixer {

constexpr int kMaxOutputChannels = 8;

// Output position of decoded channel index when output_channels are written; -1 drops it.
int output_position(int output_channels, int index);

// Fills coef (output_channels rows of source_channels) for a downmix of source_channels into
// 1 or 2 output channels, each row already multiplied by its scale.
void downmix_coefficients(int source_channels, int output_channels, float* coef);

} // namespace channel_mixer
