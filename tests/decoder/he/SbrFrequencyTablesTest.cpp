/*
 * Tests sbr::BuildFrequencyTables, which turns an SBR header and a sample rate into the high, low,
 * noise and limiter border tables and a patch layout. One test compares four real stream layouts
 * entry by entry. Another sweeps every combination of header fields over nine rates and checks
 * that the accepted tables stay inside the QMF bank and the array limits. A third checks that
 * out-of-range layouts are refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sbr/SbrFrequencyTables.h"

namespace {

// One expected layout: the rate and header fields fed in, each border table as the n+1 values the
// builder must write, and the patches in order.
struct TableCase {
  int rate, start, stop, freq_scale, alter_scale, xover, noise_bands, limiter_bands;
  std::vector<int> high, low, noise, limiter;
  std::vector<std::pair<int, int>> patches;  // start subband, subbands
};

// Layouts of real HE-AAC streams whose decodes agree with an independent decoder's.
const TableCase kCases[] = {
    {44100, 12, 9, 2, 1, 0, 3, 2,
     {23, 24, 26, 28, 30, 32, 35, 38, 41, 44, 47},
     {23, 26, 30, 35, 41, 47},
     {23, 26, 35, 47},
     {23, 30, 44, 47},
     {{1, 21}, {20, 3}}},
    {22050, 12, 12, 2, 1, 0, 2, 2,
     {24, 26, 28, 30, 32, 34, 36, 39, 42, 45, 48, 54, 61},
     {24, 28, 32, 36, 42, 48, 61},
     {24, 32, 42, 61},
     {24, 32, 45, 61},
     {{2, 21}, {7, 16}}},
    {32000, 4, 8, 3, 1, 0, 1, 2,
     {16, 17, 19, 21, 23, 25, 27, 29, 32, 36, 40, 44, 49},
     {16, 19, 23, 27, 32, 40, 49},
     {16, 27, 49},
     {16, 19, 23, 29, 44, 49},
     {{2, 13}, {1, 15}, {10, 5}}},
    {48000, 14, 12, 1, 1, 0, 3, 2,
     {27, 28, 30, 32, 34, 36, 38, 40, 42, 44, 47, 50, 53, 56, 59},
     {27, 30, 34, 38, 42, 47, 53, 59},
     {27, 34, 42, 59},
     {27, 34, 44, 59},
     {{9, 17}, {12, 15}}},
};

TEST(SbrFrequencyTables, KnownLayouts) {
  for (const auto& c : kCases) {
    sbr::Header h;
    h.start_freq = c.start;
    h.stop_freq = c.stop;
    h.freq_scale = c.freq_scale;
    h.alter_scale = c.alter_scale;
    h.xover_band = c.xover;
    h.noise_bands = c.noise_bands;
    h.limiter_bands = c.limiter_bands;
    sbr::FrequencyTables t;
    ASSERT_TRUE(sbr::BuildFrequencyTables(h, c.rate, t)) << c.rate;
    // Each table holds n+1 borders for n bands, so each copy takes one entry past its count.
    EXPECT_EQ(std::vector<int>(t.high, t.high + t.n_high + 1), c.high) << c.rate;
    EXPECT_EQ(std::vector<int>(t.low, t.low + t.n_low + 1), c.low) << c.rate;
    EXPECT_EQ(std::vector<int>(t.noise, t.noise + t.n_noise + 1), c.noise) << c.rate;
    EXPECT_EQ(std::vector<int>(t.limiter, t.limiter + t.n_limiter + 1), c.limiter) << c.rate;
    std::vector<std::pair<int, int>> patches;
    for (int p = 0; p < t.num_patches; ++p) patches.emplace_back(t.patch_start_subband[p], t.patch_num_subbands[p]);
    EXPECT_EQ(patches, c.patches) << c.rate;
  }
}

// Compares each of the n adjacent pairs, so it reads n+1 entries; with strictly false, equal
// neighbours pass.
bool Increasing(const int* v, int n, bool strictly = true) {
  for (int i = 0; i < n; ++i)
    if (strictly ? v[i] >= v[i + 1] : v[i] > v[i + 1]) return false;
  return true;
}

// Every header a stream can carry either is refused or gives tables that stay inside the QMF
// bank and the state arrays, whatever the rate.
TEST(SbrFrequencyTables, EveryHeaderStaysInBounds) {
  const int rates[] = {16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
  int accepted = 0;
  // Nine rates times 16 × 16 × 4 × 2 × 8 × 4 field values gives 589,824 headers.
  for (int rate : rates)
    for (int start = 0; start < 16; ++start)
      for (int stop = 0; stop < 16; ++stop)
        for (int scale = 0; scale < 4; ++scale)
          for (int alter = 0; alter < 2; ++alter)
            for (int xover = 0; xover < 8; ++xover)
              for (int noise = 0; noise < 4; ++noise) {
                sbr::Header h;
                h.start_freq = start;
                h.stop_freq = stop;
                h.freq_scale = scale;
                h.alter_scale = alter;
                h.xover_band = xover;
                h.noise_bands = noise;
                // Limiter bands come from start and stop instead of a seventh loop, so all four
                // values still occur without making the sweep four times longer.
                h.limiter_bands = (start + stop) & 3;
                sbr::FrequencyTables t;
                // Refusal is allowed; only the tables of accepted headers are checked.
                if (!sbr::BuildFrequencyTables(h, rate, t)) continue;
                ++accepted;
                SCOPED_TRACE(testing::Message() << rate << " " << start << " " << stop << " " << scale << " " << alter
                                                << " " << xover << " " << noise);
                // The SBR range starts at kx, which may not pass 32, and is m subbands wide; it
                // must be nonempty and end at or below subband 64.
                ASSERT_LE(t.kx, 32);
                ASSERT_GT(t.m, 0);
                ASSERT_LE(t.kx + t.m, 64);
                ASSERT_TRUE(Increasing(t.high, t.n_high));
                ASSERT_TRUE(Increasing(t.low, t.n_low));
                // more noise bands than low resolution bands repeat borders
                ASSERT_TRUE(Increasing(t.noise, t.n_noise, false));
                ASSERT_TRUE(Increasing(t.limiter, t.n_limiter));
                ASSERT_LE(t.n_noise, sbr::kMaxNoiseBands);
                // The limiter table must start exactly at kx and may end below kx + m.
                ASSERT_EQ(t.limiter[0], t.kx);
                ASSERT_LE(t.limiter[t.n_limiter], t.kx + t.m);
                ASSERT_GE(t.num_patches, 1);
                ASSERT_LE(t.num_patches, sbr::kMaxPatches);
                // Every patch's source range must start at 0 or above and end at or below k0, and
                // the widths together may not exceed m.
                int covered = 0;
                for (int p = 0; p < t.num_patches; ++p) {
                  ASSERT_GE(t.patch_start_subband[p], 0);
                  ASSERT_LE(t.patch_start_subband[p] + t.patch_num_subbands[p], t.k0);
                  covered += t.patch_num_subbands[p];
                }
                ASSERT_LE(covered, t.m);
              }
  // Keeps a builder that refuses almost every header from passing the bounds checks trivially.
  EXPECT_GT(accepted, 1000);
}

TEST(SbrFrequencyTables, RefusesImpossibleLayouts) {
  sbr::Header h;
  sbr::FrequencyTables t;
  h.start_freq = 12;  // from QMF band 23 to 64: wider than 35 bands at 44.1 kHz
  h.stop_freq = 15;
  EXPECT_FALSE(sbr::BuildFrequencyTables(h, 44100, t));
  // One stop step lower, the same start is accepted.
  h.stop_freq = 14;  // up to band 46
  EXPECT_TRUE(sbr::BuildFrequencyTables(h, 44100, t));
  // Reset so the 44.1 kHz fields don't carry over into the 48 kHz checks.
  h = sbr::Header{};
  h.start_freq = 5;
  h.stop_freq = 9;
  ASSERT_TRUE(sbr::BuildFrequencyTables(h, 48000, t));
  // n_master is read from the tables the accepted build just filled.
  h.xover_band = t.n_master;  // beyond the master table
  EXPECT_FALSE(sbr::BuildFrequencyTables(h, 48000, t));
  // A default header at rate 0 must be refused as well.
  EXPECT_FALSE(sbr::BuildFrequencyTables(sbr::Header{}, 0, t));
}

}  // namespace
