/*
 * Checks that splitting into access units follows each stream format. ADTS, LOAS and ADIF fixtures
 * are cut by AccessUnitSplitter, and the results are compared with header walks written here.
 * CInputManager is driven one unit at a time to check junk skipping, waiting on short input and
 * the ADIF header. A DecodingState is shared with the splitter or input manager, so the tests read
 * back the stream format, the ADTS header and the CRC flag it was left with. The last test repeats
 * the unit count check over a shared corpus when that corpus is present.
 */
#include "BitWriter.h"
#include "IoTestSupport.h"
#include "input/AccessUnitSplitter.h"
#include "input/CInputManager.h"
#include "input/DecodingState.h"
#include "syntax/CAACDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Hops from frame to frame by the 13-bit frame_length that spans bytes 3 to 5 of each header,
// without looking at the sync word. For example, low bits 01 in byte 3, 0x00 in byte 4 and 0x20 in
// byte 5 give 2048 + 0 + 1 = 2049 bytes. A tail shorter than the 7-byte header is not counted.
std::vector<AccessUnitSpan> adts_walk(const std::vector<uint8_t>& data)
{
    std::vector<AccessUnitSpan> frames;
    size_t at = 0;
    while (at + 7 <= data.size()) {
        const int64_t length = ((data[at + 3] & 3) << 11) | (data[at + 4] << 3) | (data[at + 5] >> 5);
        frames.push_back({static_cast<int64_t>(at), length});
        at += static_cast<size_t>(length);
    }
    return frames;
}

// Each unit is its 3 header bytes plus the 13-bit length held in the low five bits of byte 1 and
// all of byte 2. For example, 0x01 and 0x2C give 3 + 300 = 303 bytes.
std::vector<AccessUnitSpan> loas_walk(const std::vector<uint8_t>& data)
{
    std::vector<AccessUnitSpan> units;
    size_t at = 0;
    while (at + 3 <= data.size()) {
        const int64_t length = 3 + (((data[at + 1] & 0x1F) << 8) | data[at + 2]);
        units.push_back({static_cast<int64_t>(at), length});
        at += static_cast<size_t>(length);
    }
    return units;
}

// Runs the splitter over the whole buffer from the given starting format, with no parser. It hands
// back the format the shared state ends in, so a case can check whether detection switched it.
std::vector<AccessUnitSpan> split(const std::vector<uint8_t>& data, int32_t format, int32_t& format_after)
{
    DecodingState state;
    state.stream_format = format;
    AccessUnitSplitter splitter(state, nullptr);
    int64_t left = 0;
    auto units = splitter.split(data.data(), static_cast<int64_t>(data.size()), left);
    format_after = state.stream_format;
    return units;
}

void expect_units(const std::vector<AccessUnitSpan>& found, const std::vector<AccessUnitSpan>& expected, const char* name)
{
    // ASSERT here so that a count mismatch returns before the loop indexes past the shorter
    // vector.
    ASSERT_EQ(found.size(), expected.size()) << name;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].offset, expected[i].offset) << name << " unit " << i;
        EXPECT_EQ(found[i].size, expected[i].size) << name << " unit " << i;
    }
}

TEST(AccessUnits, SplitsByStreamFormatTable)
{
    const std::vector<uint8_t> adts = iotest::fixture("lc_stereo_silence_48k.aac");
    const std::vector<uint8_t> pce = iotest::fixture("lc_51_pce_48k_3frames.aac");
    const std::vector<uint8_t> loas = iotest::fixture("lc_stereo_44k_6units.loas");
    const std::vector<uint8_t> smc1 = iotest::fixture("lc_mono_48k_smc1_6units.loas");
    struct Case {
        const char* name;
        const std::vector<uint8_t>& data;
        int32_t format;
        std::vector<AccessUnitSpan> expected;
        int32_t format_after;
    };
    const Case cases[] = {
        {"ADTS from unknown", adts, 5, adts_walk(adts), 0},
        {"ADTS", adts, 0, adts_walk(adts), 0},
        {"ADTS with a PCE", pce, 5, adts_walk(pce), 0},
        {"LOAS", loas, 4, loas_walk(loas), 4},
        {"LOAS with repeated StreamMuxConfig", smc1, 4, loas_walk(smc1), 4},
    };
    for (const Case& c : cases) {
        int32_t format_after = -1;
        expect_units(split(c.data, c.format, format_after), c.expected, c.name);
        EXPECT_EQ(format_after, c.format_after) << c.name;
    }
    // Pins the fixture's frame count, so the table cases cannot pass merely because the splitter
    // and the walk agree on a shortened stream.
    ASSERT_EQ(adts_walk(adts).size(), 142u);
}

TEST(AccessUnits, LoasFromUnknownFormatBecomesLatm)
{
    // In sync mode the first unit needs more than four bytes behind it; later ones do not.
    const std::vector<uint8_t> loas = iotest::fixture("lc_stereo_44k_6units.loas");
    int32_t format_after = -1;
    const auto units = split(loas, 5, format_after);
    EXPECT_EQ(format_after, 4);
    expect_units(units, loas_walk(loas), "LOAS from unknown");
}

TEST(AccessUnits, AdtsSkipsJunkAndWaitsForWholeFrames)
{
    const std::vector<uint8_t> adts = iotest::fixture("lc_stereo_silence_48k.aac");
    std::vector<uint8_t> data(90, 0xFF); // 50 bytes of sync-like junk, then 40 of the stream
    std::copy(adts.begin(), adts.begin() + 40, data.begin() + 50);
    DecodingState state;
    state.stream_format = STREAM_FORMAT_ADTS;
    CInputManager input(&state);
    ASSERT_EQ(input.set_input(data.data(), static_cast<int64_t>(data.size())), 0);
    // The junk check runs only when the first frame fits in the 40 copied bytes. The cut input
    // below is one byte shorter than that frame.
    const int64_t first_frame = adts_walk(adts)[0].size;
    if (first_frame <= 40) {
        ASSERT_EQ(input.next_access_unit(), 0);
        EXPECT_EQ(input.frame_start(), 50);
        EXPECT_EQ(state.adts_header.syncword, 0xFFF);
        EXPECT_FALSE(state.crc_active);
    }
    // A frame cut short asks for more data and leaves the reader where it was.
    const std::vector<uint8_t> cut(adts.begin(), adts.begin() + first_frame - 1);
    // A new buffer goes to the same manager. The reply 1 asks for more data, the reader stays at
    // bit 0, and the zeroed syncword shows that no header was kept in the state.
    ASSERT_EQ(input.set_input(cut.data(), static_cast<int64_t>(cut.size())), 0);
    EXPECT_EQ(input.next_access_unit(), 1);
    EXPECT_EQ(input.reader().bit_position(), 0);
    EXPECT_EQ(state.adts_header.syncword, 0);
}

TEST(AccessUnits, AdifHeaderThenRawBlocks)
{
    const std::vector<uint8_t> adif = iotest::fixture("lc_mono_44k_cbr_head.adif");
    DecodingState state;
    state.stream_format = STREAM_FORMAT_ADIF;
    CInputManager input(&state);
    ASSERT_EQ(input.set_input(adif.data(), static_cast<int64_t>(adif.size())), 0);
    ASSERT_EQ(input.next_access_unit(), 0);
    // After the first unit the reader sits past the ADIF header, so bytes_used gives the header
    // length, and the raw blocks start behind it.
    const int64_t header = input.reader().bytes_used();
    EXPECT_GT(header, 20);
    EXPECT_EQ(input.adif_pce().valid, 1);
    // Later units are raw data blocks, also when a short tail is left.
    ASSERT_EQ(input.set_input(adif.data() + header, 6), 0);
    EXPECT_EQ(input.next_access_unit(), 0);
    EXPECT_EQ(input.reader().bit_position(), 0);
    // Three bytes get the reply 1, the same request for more data that a short ADTS frame gets.
    ASSERT_EQ(input.set_input(adif.data() + header, 3), 0);
    EXPECT_EQ(input.next_access_unit(), 1);
}

TEST(AccessUnits, NoInputIsAnError)
{
    DecodingState state;
    CInputManager input(&state);
    // Without set_input the manager returns -1 and records an error message. A null buffer given
    // to set_input is refused with -2.
    EXPECT_EQ(input.next_access_unit(), -1);
    EXPECT_STREQ(input.message(MessageKind::Error), "Input buffer initialization failed");
    EXPECT_EQ(input.set_input(nullptr, 10), -2);
}

// Every ADTS, ADIF and LATM stream of the shared corpus: units found = the manifest's frame count.
TEST(AccessUnits, SharedCorpus)
{
    const std::filesystem::path root = FRAMESCOPE_STREAMS;
    std::ifstream manifest(root / "MANIFEST.tsv");
    if (!manifest) {
        GTEST_SKIP() << "shared stream corpus not present";
    }
    std::string line;
    // Skips the manifest's header row. Each later row has nine tab-separated columns, of which
    // name, kind, frames and expect are used.
    std::getline(manifest, line);
    int checked = 0;
    while (std::getline(manifest, line)) {
        std::istringstream row(line);
        std::string name, kind, object_type, rate, channels, frames, exercises, references, expect;
        std::getline(row, name, '\t');
        std::getline(row, kind, '\t');
        std::getline(row, object_type, '\t');
        std::getline(row, rate, '\t');
        std::getline(row, channels, '\t');
        std::getline(row, frames, '\t');
        std::getline(row, exercises, '\t');
        std::getline(row, references, '\t');
        std::getline(row, expect, '\t');
        // A row is checked only when its file lies under a folder named after its kind, the kind
        // is adts, adif or latm, and the row expects the file to decode.
        if (name.rfind(kind + "/", 0) != 0 || (kind != "adts" && kind != "adif" && kind != "latm") ||
            expect != "decode") {
            continue;
        }
        const std::vector<uint8_t> data = iotest::read_file((root / name).string());
        DecodingState state;
        state.stream_format = STREAM_FORMAT_UNKNOWN;
        CAACDecoder parser(&state);
        // Only ADIF streams hand the parser to the splitter; every stream starts from the unknown
        // format.
        AccessUnitSplitter splitter(state, kind == "adif" ? &parser : nullptr);
        int64_t left = 0;
        const auto units = splitter.split(data.data(), static_cast<int64_t>(data.size()), left);
        // The count is compared as text with the manifest column. left must come back 0, so that
        // no trailing bytes stay unsplit.
        EXPECT_EQ(std::to_string(units.size()), frames) << name;
        EXPECT_EQ(left, 0) << name;
        ++checked;
    }
    // Fails if the filter or the manifest ends up skipping most rows, which would otherwise pass
    // with little checked.
    EXPECT_GT(checked, 50);
}

} // namespace
