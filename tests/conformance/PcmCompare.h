#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "NoiseScan.h"

// Interleaved float PCM on the 16-bit scale (full scale 32768).
struct Pcm {
    int channels = 0;
    std::vector<float> samples;
    int64_t length() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

struct Comparison {
    int64_t lag = 0;            // ours[n] lines up with reference[n + lag]
    int64_t compared = 0;       // samples compared sample by sample, all channels
    double rms_lsb = 0;         // RMS of the difference in 16-bit LSB, before rounding to 16 bits
    int max_lsb = 0;            // largest difference after both sides are rounded to 16 bits
    double worst_block_db = 0;  // largest energy difference of a 1024-sample noise block
    double mean_block_db = 0;   // mean energy difference of the noise blocks
    int64_t noise_blocks = 0;
    std::vector<int> permutation;  // reference channel of each of our channels
};

// Reference decodes: an FFmpeg float file (f32le, optionally gzip'd) or a 16-bit file FFmpeg can read.
bool ReadReference(const std::string& path, int channels, Pcm& out);

// Compares ours with the reference: finds the channel permutation and the lag (among multiples of
// 1024 up to +-2048), then the RMS and peak difference outside the noise blocks of each channel and
// the energy rule on them. The reference is clipped to what 24-bit output can carry.
Comparison ComparePcm(const Pcm& ours, const Pcm& reference, const NoiseMap& noise);

// The RMS target: 2^-15/sqrt(12) of full scale, in 16-bit LSB.
constexpr double kRmsTargetLsb = 0.28867513459481287;
