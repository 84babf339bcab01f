/*
 * Checks ps::MapParameters against hand-worked cases. It maps per-band values from one band count
 * onto another: 10 onto 20 and 5 onto 11 by doubling, 20 onto 20 unchanged, 34 onto 20 by weighted
 * merging, and 20 onto 34 by spreading.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ps/PsMixer.h"

namespace {

struct MapCase {
  std::vector<int> in;
  int target;
  std::vector<int> out;
};

TEST(PsParameters, MappedOntoTheHybridGrid) {
  std::vector<int> ramp20(20), ramp34(34);
  for (int i = 0; i < 20; ++i) ramp20[i] = i - 10;
  for (int i = 0; i < 34; ++i) ramp34[i] = i % 8;
  std::vector<int> neg34(34, 0);
  neg34[0] = neg34[1] = -1;
  const MapCase cases[] = {
      // ten bands double up
      {{1, -2, 3, -4, 5, -6, 7, 0, 1, 2}, 20, {1, 1, -2, -2, 3, 3, -4, -4, 5, 5, -6, -6, 7, 7, 0, 0, 1, 1, 2, 2}},
      // five IPD/OPD bands double up onto eleven, the last one zero
      {{1, 2, 3, 4, 5}, 11, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0}},
      // same grid: unchanged
      {ramp20, 20, ramp20},
      // 34 onto 20: weighted, truncated toward zero
      {ramp34, 20, {0, 1, 3, 4, 6, 0, 2, 3, 4, 6, 0, 1, 2, 3, 4, 6, 0, 2, 5, 0}},
      {neg34, 20, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // 20 onto 34
      {{-3, 3, 6, -6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 34,
       {-3, 0, 3, 6, 0, -6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Prefilling with 99 makes any entry that MapParameters leaves unwritten show up in the
    // mismatch, such as the zero expected in the eleventh slot of the 5-onto-11 case.
    std::vector<int> out(c.target, 99);
    ps::MapParameters(c.in.data(), static_cast<int>(c.in.size()), out.data(), c.target);
    EXPECT_EQ(out, c.out) << c.in.size() << " -> " << c.target;
  }
}

}  // namespace
