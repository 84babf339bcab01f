/*
 * Gives two lookups for rendering decoded channels: kMap turns a decoded channel index into an
 * output position for a given output count, and downmix_coefficients builds row-major mono or
 * stereo matrices. The row builders write only nonzero gains into a zeroed buffer, and every row
 * is then normalised.
 */
#include "output/ChannelMixer.h"

namespace channel_mixer {
namespace {

constexpr int kNone = -1;
// Row is the output channel count and column the decoded index; with three outputs, centre, left
// and right land at positions 2, 0 and 1.
constexpr int kMap[kMaxOutputChannels + 1][kMaxOutputChannels] = {
    {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
    {0, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
    {0, 1, kNone, kNone, kNone, kNone, kNone, kNone},
    {2, 0, 1, kNone, kNone, kNone, kNone, kNone},
    {2, 0, 1, 3, kNone, kNone, kNone, kNone},
    {2, 0, 1, 3, 4, kNone, kNone, kNone},
    {2, 0, 1, 4, 5, 3, kNone, kNone},
    {2, 0, 1, 3, 4, kNone, kNone, kNone},
    {2, 0, 1, 6, 7, 4, 5, 3},
};

// The literal value the matrices use, not 1/sqrt(2).
constexpr float kCentre = 0.7071f;
constexpr float kSurround = 0.5f;
constexpr float kLfe = 0.3535534f;

// With six sources the row is 0.7071, 1, 1, 0.5, 0.5, 0.3535534 before scaling; two sources get 1
// and 1, which scaling turns into 0.5 each.
void mono_row(int n, float* row)
{
    row[0] = kCentre;
    if (n == 2) {
        row[0] = 1.0f;
        row[1] = 1.0f;
        return;
    }
    row[1] = 1.0f;
    row[2] = 1.0f;
    for (int k = 3; k < n; ++k) row[k] = kSurround;
    if (n >= 6 && n % 2 == 0) row[n - 1] = kLfe;
}

void stereo_rows(int n, float* left, float* right)
{
    left[0] = kCentre;
    right[0] = kCentre;
    left[1] = 1.0f;
    right[2] = 1.0f;
    if (n == 4) {
        left[3] = kSurround;
        right[3] = kSurround;
    } else if (n == 5) {
        left[3] = kSurround;
        right[4] = kSurround;
    } else if (n >= 6) {
        // Further pairs run up to the LFE, which is the last channel when n is even.
        const int last_paired = n % 2 == 0 ? n - 2 : n - 1;
        // For n = 8, last_paired is 6, so pairs 3/4 and 5/6 are split left/right and channel 7 is
        // the LFE.
        for (int k = 3; k + 1 <= last_paired; k += 2) {
            left[k] = kSurround;
            right[k + 1] = kSurround;
        }
        if (n % 2 == 0) {
            left[n - 1] = kLfe;
            right[n - 1] = kLfe;
        }
    }
}

void scale_row(int n, float* row)
{
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) sum += row[k];
    // The six-channel left row sums to 2.5606534, so each of its gains is multiplied by about
    // 0.3905 and they add up to 1.
    if (sum > 0.99f) {
        const float scale = 1.0f / sum;
        for (int k = 0; k < n; ++k) row[k] *= scale;
    }
}

} // namespace

int output_position(int output_channels, int index)
{
    if (output_channels < 1 || output_channels > kMaxOutputChannels || index < 0 || index >= kMaxOutputChannels)
        return kNone;
    return kMap[output_channels][index];
}

void downmix_coefficients(int source_channels, int output_channels, float* coef)
{
    const int n = source_channels;
    for (int i = 0; i < n * output_channels; ++i) coef[i] = 0.0f;
    if (output_channels == 1) {
        mono_row(n, coef);
    } else {
        stereo_rows(n, coef, coef + n);
    }
    for (int j = 0; j < output_channels; ++j) scale_row(n, coef + j * n);
}

} // namespace channel_mixer
