#include <gtest/gtest.h>

#include "tables/BandTables.h"

using namespace meliora;

TEST(BandTables, OffsetsRunFromZeroToTheWindowLength) {
  for (int sf = 0; sf < num_sampling_frequency_indexes; ++sf) {
    for (bool short_window : {false, true}) {
      const uint16_t* o = swb_offsets(sf, short_window);
      const int n = num_swb(sf, short_window);
      ASSERT_LE(n, short_window ? max_swb_short : max_swb_long);
      EXPECT_EQ(o[0], 0);
      EXPECT_EQ(o[n], short_window ? 128 : 1024) << "sf " << sf;
      for (int b = 0; b < n; ++b) EXPECT_LT(o[b], o[b + 1]) << "sf " << sf << " band " << b;
      EXPECT_LE(tns_max_bands(sf, short_window, 2), n);
    }
    EXPECT_LE(pred_sfb_max[sf], num_swb_long[sf]);
  }
}

TEST(BandTables, KnownValues) {
  struct {
    int sf;
    bool short_window;
    int bands;
    int band;
    int offset;
  } cases[] = {
      {4, false, 49, 48, 928},  // 44.1 kHz long: the last band is 96 lines wide
      {4, true, 14, 13, 112},
      {3, false, 49, 40, 672},  // 48 kHz shares the 44.1 kHz table
      {11, false, 40, 1, 12},   // 8 kHz long bands start 12 lines wide
      {12, false, 40, 1, 12},   // 7350 Hz uses the 8 kHz tables
      {0, true, 12, 11, 92},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(num_swb(c.sf, c.short_window), c.bands) << c.sf;
    EXPECT_EQ(swb_offsets(c.sf, c.short_window)[c.band], c.offset) << c.sf;
  }
  EXPECT_EQ(tns_max_bands(4, false, 2), 42);
  EXPECT_EQ(tns_max_bands(4, true, 1), 14);
  EXPECT_EQ(tns_max_bands(4, false, 3), 26);
  EXPECT_EQ(tns_max_order(false, 1), 20);
  EXPECT_EQ(tns_max_order(false, 2), 12);
  EXPECT_EQ(tns_max_order(true, 1), 7);
  EXPECT_EQ(pred_sfb_max[4], 40);
}

TEST(BandTables, ExplicitRatesMapToTheNearestTables) {
  struct {
    int hz;
    int index;
  } cases[] = {{96000, 0}, {200000, 0}, {92016, 1}, {44100, 4}, {46009, 3}, {46008, 4},
               {22050, 7}, {7350, 11}, {8000, 11}, {1, 11}, {0, -1}, {-5, -1}};
  for (const auto& c : cases) EXPECT_EQ(sampling_frequency_index_for_rate(c.hz), c.index) << c.hz;
}
