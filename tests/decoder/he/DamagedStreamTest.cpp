#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "HeLibraryDecode.h"

namespace {

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream file(std::string(FRAMESCOPE_FIXTURES) + "/he/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Damaged HE-AAC v1 and v2 streams decoded in full through the library with HE-AAC on: bit
// flips, bytes overwritten, cut frames. The sanitizer builds check every access; here the
// samples must stay finite and the clean stream must decode.
TEST(HeDamagedStreams, DecodeSafely) {
  const char* fixtures[] = {"he_v2_stereo_32k_16k_head.aac", "he_v1_stereo_22k_32k_head.aac",
                            "he_v1_51_48k_160k_head.aac"};
  std::mt19937 rng(20261212);
  for (const char* name : fixtures) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> clean = ReadFixture(name);
    ASSERT_FALSE(clean.empty());
    const HeDecode reference = DecodeHeBytes(clean);
    ASSERT_TRUE(reference.error.empty()) << reference.error;
    EXPECT_GT(reference.samples.size(), 0u);
    for (int round = 0; round < 12; ++round) {
      std::vector<uint8_t> damaged = clean;
      switch (round % 3) {
        case 0:  // scattered bit flips, away from the first header
          for (int i = 0; i < 40; ++i) damaged[8 + rng() % (damaged.size() - 8)] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 1:  // a run of random bytes
        {
          const size_t at = 8 + rng() % (damaged.size() - 100);
          for (size_t i = at; i < at + 60; ++i) damaged[i] = static_cast<uint8_t>(rng());
          break;
        }
        default:  // a piece cut out of the middle
        {
          const size_t at = 8 + rng() % (damaged.size() / 2);
          damaged.erase(damaged.begin() + static_cast<long>(at), damaged.begin() + static_cast<long>(at + 1 + rng() % 300));
          break;
        }
      }
      const HeDecode out = DecodeHeBytes(damaged);
      for (float v : out.samples) ASSERT_TRUE(std::isfinite(v)) << round;
    }
  }
}

}  // namespace
