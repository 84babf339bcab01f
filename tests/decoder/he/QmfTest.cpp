#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sbr/CAACPlusDecoder.h"

namespace {

// Without SBR data an element is upsampled through the analysis and synthesis banks alone: a
// tone comes out at twice the rate, delayed by the banks and the HF adjuster's look-ahead.
TEST(QmfBanks, UpsampleAToneFaithfully) {
  const int core_rate = 24000;
  const double freq = 1500.0;
  CAACPlusDecoder d(core_rate, 1);
  std::vector<float> out;
  for (int frame = 0; frame < 6; ++frame) {
    std::vector<float> core(1024);
    for (int i = 0; i < 1024; ++i)
      core[i] = static_cast<float>(10000.0 * std::sin(2.0 * M_PI * freq * (frame * 1024 + i) / core_rate));
    const float* in[1] = {core.data()};
    d.begin_frame();
    ASSERT_EQ(d.decode_element(0, SbrPayloadView{}, in, 1), HeElementResult::Decoded);
    ASSERT_EQ(d.output_channels(), 1);
    out.insert(out.end(), d.output_channel(0), d.output_channel(0) + d.output_length());
  }
  // the two banks and the HF generator's look-back of six QMF slots, as measured
  const int delay = 1058;
  double err = 0, sig = 0;
  for (int n = 4096; n < static_cast<int>(out.size()); ++n) {
    const double expected = 10000.0 * std::sin(2.0 * M_PI * freq * (n - delay) / (2.0 * core_rate));
    err += (out[n] - expected) * (out[n] - expected);
    sig += expected * expected;
  }
  EXPECT_GT(10.0 * std::log10(sig / err), 60.0);
}

}  // namespace
