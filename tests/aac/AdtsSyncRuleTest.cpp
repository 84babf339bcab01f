/*
 * Runs three-byte header starts through the mapper's, the probe's and the engine's sync rules and
 * pins which starts each rule accepts.
 */
#include "AdtsSyncRule.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct SyncCase {
    const char* what;
    std::array<uint8_t, 3> bytes;
    // available may be less than the three bytes in the array, to model a header cut short.
    int64_t available;
    bool mapper, probe, engine;
};

// The callers' rules part at index 12, at MPEG-2's reserved profile and at a header cut after two bytes.
const SyncCase kCases[] = {
    {"MPEG-4 LC, 44.1 kHz", {0xFF, 0xF1, 0x50}, 3, true, true, true},
    {"MPEG-2 LC, 48 kHz, no CRC", {0xFF, 0xF9, 0x4C}, 3, true, true, true},
    {"index 11 (8000 Hz)", {0xFF, 0xF1, 0x6C}, 3, true, true, true},
    {"index 12 (7350 Hz)", {0xFF, 0xF1, 0x70}, 3, true, true, false},
    {"index 13 (reserved)", {0xFF, 0xF1, 0x74}, 3, true, false, false},
    {"index 15 (escape)", {0xFF, 0xF1, 0x7C}, 3, true, false, false},
    {"MPEG-2 with profile 3", {0xFF, 0xF9, 0xD0}, 3, true, false, false},
    {"MPEG-4 with profile 3", {0xFF, 0xF1, 0xD0}, 3, true, true, true},
    {"layer 1", {0xFF, 0xF3, 0x50}, 3, false, false, false},
    {"layer 2", {0xFF, 0xF5, 0x50}, 3, false, false, false},
    {"no syncword", {0xFF, 0xE1, 0x50}, 3, false, false, false},
    {"first byte not 0xFF", {0xFE, 0xF1, 0x50}, 3, false, false, false},
    {"two bytes present", {0xFF, 0xF1, 0x50}, 2, true, false, false},
    {"one byte present", {0xFF, 0xF1, 0x50}, 1, false, false, false},
};

TEST(AdtsSyncRule, EachCallerKeepsItsRule)
{
    // The rows show how the rules nest: the mapper accepts a syncword with layer 0 once two bytes
    // are present, even with reserved indexes; the probe also wants the third byte and rejects
    // indexes above 12 and MPEG-2 profile 3; the engine accepts the same as the probe but stops at
    // index 11.
    for (const SyncCase& c : kCases) {
        EXPECT_EQ(aac::MatchesAdtsSync(c.bytes.data(), c.available, aac::MapperSyncRule), c.mapper) << c.what;
        EXPECT_EQ(aac::MatchesAdtsSync(c.bytes.data(), c.available, aac::ProbeSyncRule), c.probe) << c.what;
        EXPECT_EQ(aac::MatchesAdtsSync(c.bytes.data(), c.available, aac::EngineSyncRule), c.engine) << c.what;
    }
}

} // namespace
