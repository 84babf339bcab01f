#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "SbrTestPayload.h"
#include "tables/ps_tables.h"

namespace {

constexpr int kCoreRate = 22050;

std::vector<float> Tone(double freq, int n, double amplitude = 8000.0) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * i / kCoreRate));
  return v;
}

bool Finite(const CAACPlusDecoder& d) {
  for (int c = 0; c < d.output_channels(); ++c)
    for (int i = 0; i < d.output_length(); ++i)
      if (!std::isfinite(d.output_channel(c)[i])) return false;
  return true;
}

double Energy(const float* v, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i) e += static_cast<double>(v[i]) * v[i];
  return e;
}

// IID deltas of a PS extension with one envelope of ten default-resolution bands.
std::vector<std::pair<uint32_t, int>> PsExtension(const std::vector<int>& iid_deltas) {
  std::vector<std::pair<uint32_t, int>> bits = {{2, 2}, {1, 1}, {1, 1}, {0, 3}, {0, 1}, {0, 1}, {0, 1}, {1, 2}, {0, 1}};
  for (int d : iid_deltas)
    for (const auto& c : kPsHuffIidDefaultFreq)
      if (c.value == d) bits.emplace_back(c.code, c.len);
  return bits;
}

HeElementResult DecodeFrames(CAACPlusDecoder& d, const std::vector<uint8_t>& payload, int frames, int ext = 13) {
  std::vector<float> core = Tone(1000.0, 1024);
  const float* in[1] = {core.data()};
  HeElementResult r = HeElementResult::Decoded;
  for (int f = 0; f < frames; ++f) {
    d.begin_frame();
    r = d.decode_element(0, View(payload, 0, ext), in, 1);
  }
  return r;
}

TEST(SbrPayload, ConsistentPayloadAddsTheHighBand) {
  CAACPlusDecoder with(kCoreRate, 1), without(kCoreRate, 1);
  const std::vector<uint8_t> payload = SingleChannelPayload(2 * kCoreRate, 70, 10, 2);
  EXPECT_EQ(DecodeFrames(with, payload, 4), HeElementResult::Decoded);
  EXPECT_EQ(DecodeFrames(without, {}, 4), HeElementResult::Decoded);
  ASSERT_EQ(with.output_channels(), 1);
  ASSERT_EQ(without.output_channels(), 1);
  EXPECT_TRUE(Finite(with));
  EXPECT_FALSE(with.frame_has_ps());
  // same low band, more energy with the regenerated high band
  EXPECT_GT(Energy(with.output_channel(0), 2048), 1.01 * Energy(without.output_channel(0), 2048));
}

TEST(SbrPayload, CrcIsChecked) {
  // The CRC covers everything after itself; build the payload, then put the CRC in front.
  std::vector<uint8_t> body = SingleChannelPayload(2 * kCoreRate, 60, 8, 1);
  PayloadWriter w;
  w.put(0, 10);
  const int body_bits = static_cast<int>(body.size()) * 8 - 4;
  for (int i = 4; i < 4 + body_bits; ++i) w.put((body[i >> 3] >> (7 - (i & 7))) & 1u, 1);
  std::vector<uint8_t>& bytes = w.bytes();
  unsigned crc = 0;
  for (int i = 14; i < static_cast<int>(bytes.size()) * 8; ++i) {
    const unsigned bit = (bytes[i >> 3] >> (7 - (i & 7))) & 1u;
    const unsigned top = ((crc >> 9) & 1u) ^ bit;
    crc = (crc << 1) & 0x3FFu;
    if (top) crc ^= 0x233u;
  }
  for (int b = 0; b < 10; ++b)
    if ((crc >> (9 - b)) & 1u) bytes[(4 + b) >> 3] |= static_cast<uint8_t>(0x80 >> ((4 + b) & 7));
  CAACPlusDecoder good(kCoreRate, 1), bad(kCoreRate, 1), none(kCoreRate, 1);
  EXPECT_EQ(DecodeFrames(good, bytes, 2, 14), HeElementResult::Decoded);
  std::vector<uint8_t> flipped = bytes;
  flipped.back() ^= 0x10;
  EXPECT_EQ(DecodeFrames(bad, flipped, 2, 14), HeElementResult::CrcFailed);
  // the element keeps its channel, with the core upsampled as if it carried no SBR data
  EXPECT_EQ(DecodeFrames(none, {}, 2), HeElementResult::Decoded);
  ASSERT_EQ(bad.output_channels(), 1);
  EXPECT_TRUE(std::equal(bad.output_channel(0), bad.output_channel(0) + 2048, none.output_channel(0)));
}

// A pair whose SBR data are broken keeps its place in the frame: the single channel element
// after it stays the third channel.
TEST(SbrPayload, BrokenElementKeepsTheChannelOrder) {
  CAACPlusDecoder d(kCoreRate, 3);
  std::vector<float> core = Tone(500.0, 1024);
  std::vector<float> silent(1024, 0.0f);
  const float* pair[2] = {silent.data(), silent.data()};
  const float* single[1] = {core.data()};
  const std::vector<uint8_t> junk(40, 0xFF);
  for (int frame = 0; frame < 3; ++frame) {
    d.begin_frame();
    d.decode_element(0, View(junk, 1), pair, 2);
    EXPECT_EQ(d.decode_element(1, SbrPayloadView{}, single, 1), HeElementResult::Decoded);
  }
  ASSERT_EQ(d.output_channels(), 3);
  EXPECT_EQ(Energy(d.output_channel(0), 2048), 0.0);
  EXPECT_GT(Energy(d.output_channel(2), 2048), 0.0);
}

TEST(SbrPayload, IndexesOutsideTheirTablesLeaveTheElementOut) {
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    HeElementResult expected;
  };
  const Case cases[] = {
      {"largest level", SingleChannelPayload(2 * kCoreRate, 127, 30, 3), HeElementResult::Decoded},
      {"noise floor above 30", SingleChannelPayload(2 * kCoreRate, 60, 31, 0), HeElementResult::LeftOut},
      {"PS, IID in range", SingleChannelPayload(2 * kCoreRate, 60, 8, 0, PsExtension({7, -7, 0, 0, 0, 0, 0, 0, 0, 0})),
       HeElementResult::Decoded},
      {"PS, IID index 8", SingleChannelPayload(2 * kCoreRate, 60, 8, 0, PsExtension({7, 1, 0, 0, 0, 0, 0, 0, 0, 0})),
       HeElementResult::LeftOut},
  };
  for (const auto& c : cases) {
    CAACPlusDecoder d(kCoreRate, 1);
    EXPECT_EQ(DecodeFrames(d, c.payload, 2), c.expected) << c.what;
    EXPECT_TRUE(Finite(d)) << c.what;
  }
}

TEST(SbrPayload, ParametricStereoMakesTwoChannels) {
  CAACPlusDecoder d(kCoreRate, 1);
  const auto payload = SingleChannelPayload(2 * kCoreRate, 60, 8, 0, PsExtension({3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(DecodeFrames(d, payload, 3), HeElementResult::Decoded);
  ASSERT_EQ(d.output_channels(), 2);
  EXPECT_TRUE(d.frame_has_ps());
  // IID +4 dB in the lowest bands: the left channel is the louder one
  EXPECT_GT(Energy(d.output_channel(0), 2048), Energy(d.output_channel(1), 2048));
  // a later frame without PS data keeps two channels
  ASSERT_EQ(DecodeFrames(d, {}, 1), HeElementResult::Decoded);
  EXPECT_EQ(d.output_channels(), 2);
}

TEST(SbrPayload, BadCallsAreRefused) {
  CAACPlusDecoder d(kCoreRate, 2);
  std::vector<float> core(1024, 0.0f);
  const float* in[2] = {core.data(), core.data()};
  d.begin_frame();
  EXPECT_EQ(d.decode_element(CAACPlusDecoder::kMaxElements, SbrPayloadView{}, in, 1), HeElementResult::LeftOut);
  EXPECT_EQ(d.decode_element(-1, SbrPayloadView{}, in, 1), HeElementResult::LeftOut);
  EXPECT_EQ(d.decode_element(0, SbrPayloadView{}, in, 3), HeElementResult::LeftOut);
  EXPECT_EQ(d.decode_element(0, SbrPayloadView{}, nullptr, 1), HeElementResult::LeftOut);
  EXPECT_EQ(d.output_channels(), 0);
  EXPECT_EQ(d.output_channel(0), nullptr);
  // a position that turns from a single channel into a pair starts afresh
  EXPECT_EQ(d.decode_element(0, SbrPayloadView{}, in, 1), HeElementResult::Decoded);
  EXPECT_EQ(d.decode_element(1, SbrPayloadView{}, in, 2), HeElementResult::Decoded);
  d.begin_frame();
  EXPECT_EQ(d.decode_element(0, SbrPayloadView{}, in, 2), HeElementResult::Decoded);
  EXPECT_EQ(d.output_channels(), 2);
}

// Damaged payloads: every truncation of a consistent one, and random bytes after a good header,
// for a single channel and a pair. None may read outside its tables (the sanitizer builds check
// that); all give finite samples.
TEST(SbrPayload, DamagedPayloadsAreSafe) {
  const auto good = SingleChannelPayload(2 * kCoreRate, 60, 8, 1, PsExtension({1, 1, 0, 0, -1, 0, 0, 0, 0, 0}));
  for (size_t n = 1; n < good.size(); ++n) {
    CAACPlusDecoder d(kCoreRate, 1);
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
    DecodeFrames(d, good, 1);
    DecodeFrames(d, cut, 2);
    EXPECT_TRUE(Finite(d)) << n;
  }
  std::mt19937 rng(1234);
  for (int channels = 1; channels <= 2; ++channels) {
    CAACPlusDecoder d(kCoreRate, channels);
    std::vector<float> core = Tone(700.0, 1024);
    const float* in[2] = {core.data(), core.data()};
    for (int round = 0; round < 3000; ++round) {
      std::vector<uint8_t> bytes(1 + rng() % 127);
      for (auto& b : bytes) b = static_cast<uint8_t>(rng());
      if (round % 3 == 0) {
        // keep a valid header in front so the data parsers get work
        PayloadWriter w;
        w.put(1, 1);
        PutHeader(w, TestHeader());
        for (size_t i = 0; i < bytes.size(); ++i) w.put(bytes[i], 8);
        bytes = w.bytes();
        bytes.resize(std::min<size_t>(bytes.size(), 127));
      }
      d.begin_frame();
      d.decode_element(0, View(bytes, channels == 1 ? 0 : 1, 13 + (round & 1)), in, channels);
      ASSERT_TRUE(Finite(d)) << round;
    }
  }
}

}  // namespace
