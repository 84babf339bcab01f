// The SBR and PS payloads read without being rendered: what fails, why, and what a failed header
// leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SbrTestPayload.h"
#include "sbr/CSbrSyntaxCheck.h"
#include "tables/ps_tables.h"

namespace {

constexpr int kCoreRate = 22050;

// A PS extension with one envelope of IID deltas; with extension_bytes, the PS data announce an
// extension of that many bytes (which the payload need not hold).
std::vector<std::pair<uint32_t, int>> PsExtensionWithIidDelta(int delta, int extension_bytes = -1)
{
  const uint32_t enable_ext = extension_bytes >= 0 ? 1 : 0;
  std::vector<std::pair<uint32_t, int>> bits = {{2, 2}, {1, 1}, {1, 1}, {0, 3}, {0, 1}, {enable_ext, 1}, {0, 1},
                                                {1, 2}, {0, 1}};
  for (int band = 0; band < 10; ++band)
    for (const auto& c : kPsHuffIidDefaultFreq)
      if (c.value == (band == 1 ? delta : band == 0 ? 7 : 0)) bits.emplace_back(c.code, c.len);
  if (extension_bytes >= 15)
    bits.insert(bits.end(), {{15, 4}, {static_cast<uint32_t>(extension_bytes - 15), 8}});
  else if (extension_bytes >= 0)
    bits.emplace_back(extension_bytes, 4);
  return bits;
}

std::string Check(CSbrSyntaxCheck& check, const std::vector<uint8_t>& payload, int extension = 13)
{
  const char* failure = check.check(View(payload, 0, extension), kCoreRate, 1);
  return failure ? failure : "";
}

TEST(SbrSyntaxCheck, NamesWhatDoesNotRead)
{
  std::vector<uint8_t> bad_crc = SingleChannelPayload(2 * kCoreRate, 60, 8, 0);
  bad_crc.insert(bad_crc.begin() + 1, {0x00, 0x00}); // room for a CRC that cannot match
  const struct {
    const char* name;
    std::vector<uint8_t> payload;
    int extension;
    std::string failure;
  } cases[] = {
      {"consistent", SingleChannelPayload(2 * kCoreRate, 60, 8, 0), 13, ""},
      {"no payload", {}, 13, ""},
      {"noise floor above 30", SingleChannelPayload(2 * kCoreRate, 60, 31, 0), 13, "SBR error: the SBR data do not parse"},
      {"PS, IID in range", SingleChannelPayload(2 * kCoreRate, 60, 8, 0, PsExtensionWithIidDelta(-7)), 13, ""},
      {"PS, IID index 8", SingleChannelPayload(2 * kCoreRate, 60, 8, 0, PsExtensionWithIidDelta(1)), 13,
       "PS error: the parametric stereo data do not parse"},
      {"CRC", bad_crc, 14, "SBR error: incorrect CRC."},
      {"PS extension longer than the payload",
       SingleChannelPayload(2 * kCoreRate, 60, 8, 0, PsExtensionWithIidDelta(-7, 200)), 13,
       "PS error: the parametric stereo data do not parse"},
  };
  for (const auto& c : cases) {
    CSbrSyntaxCheck check;
    EXPECT_EQ(Check(check, c.payload, c.extension), c.failure) << c.name;
  }
}

TEST(SbrSyntaxCheck, AHeaderWithoutBandTablesIsNotKept)
{
  CSbrSyntaxCheck check;
  ASSERT_EQ(Check(check, SingleChannelPayload(2 * kCoreRate, 60, 8, 0)), "");
  // The same payload whose header asks for a stop band below its start band.
  sbr::Header broken = TestHeader();
  broken.start_freq = 15;
  broken.stop_freq = 0;
  PayloadWriter w;
  w.put(1, 1);
  PutHeader(w, broken);
  w.put(0, 32);
  EXPECT_EQ(Check(check, w.bytes()), "SBR error: the SBR header gives no valid frequency band tables");
  // A frame without a header reads against the last header that worked.
  sbr::FrequencyTables t;
  ASSERT_TRUE(sbr::BuildFrequencyTables(TestHeader(), 2 * kCoreRate, t));
  PayloadWriter next;
  next.put(0, 1).put(0, 1);
  PutChannel(next, t, 60, 8, 0);
  next.put(0, 1).put(0, 1);
  EXPECT_EQ(Check(check, next.bytes()), "");
}

} // namespace
