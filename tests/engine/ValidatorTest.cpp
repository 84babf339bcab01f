/*
 * Exercises CValidator against a scripted FakeDecoder: return codes and log lines for bad calls,
 * per-frame counters, report entries and their reasons, header-change checks and their switches,
 * and reset against re-initialisation. The fixture makes the fake the current decoder and captures
 * every debug log line. Each test initialises the engine itself, and TearDown uninitialises it
 * before the hook and the fake are released. FakeStep scripts set what each feed consumes and
 * returns, while fake.feeds and fake.controls record what the engine passed to the decoder. Frames
 * are 100 bytes unless given another length, so offsets step by 100.
 */
#include "AdtsStreamBuilder.h"
#include "CValidator.h"
#include "FakeDecoder.h"
#include "LogDebugMessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessaly;

namespace {

class ValidatorTest : public ::testing::Test {
protected:
    // Current must be set before InitializeValidator, which opens the decoder through
    // FakeDecoder::Open.
    void SetUp() override
    {
        FakeDecoder::Current() = &fake;
        SetDebugLogHook([this](std::string_view line) { lines.emplace_back(line); });
    }
    // Runs while the fake is still current and the hook still collects lines.
    void TearDown() override
    {
        engine.UninitializeValidator();
        SetDebugLogHook({});
        FakeDecoder::Current() = nullptr;
    }

    // Feeds the whole buffer as one piece and returns AddData's code: 0 on success, negative on
    // refusal.
    int32_t Add(const Bytes& bytes, bool end = false)
    {
        return engine.AddData(bytes.data(), static_cast<int32_t>(bytes.size()), end);
    }

    // Each read is expected to return 0. A failed count read leaves count at 0 and yields an empty
    // list.
    std::vector<vector_element> Entries()
    {
        int32_t count = 0;
        EXPECT_EQ(engine.GetCorruptedFramesCount(&count), 0);
        std::vector<vector_element> entries(static_cast<size_t>(count));
        for (uint32_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(engine.GetCorruptedFramesReport(i, entries[i]), 0);
        return entries;
    }

    // Frames parsed, frames the decoder accepted, and frames with errors, whether or not an entry
    // was kept for them.
    struct Counts {
        int32_t parsed, decoded, total_with_errors;
        bool operator==(const Counts&) const = default;
    };
    Counts Counters()
    {
        Counts c{};
        EXPECT_EQ(engine.GetParsedFramesCount(&c.parsed), 0);
        EXPECT_EQ(engine.GetDecodedFramesCount(&c.decoded), 0);
        EXPECT_EQ(engine.GetTotalFramesWithErrorsCount(&c.total_with_errors), 0);
        return c;
    }

    // Matches whole lines, trailing newline included.
    bool Logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // Declared before engine, so the fake is built first and destroyed last.
    FakeDecoder fake;
    // No trailing tag reach: each frame is judged in the call that completes it.
    CValidator engine{&FakeDecoder::Open, 0};
    std::vector<std::string> lines;
};

struct Entry {
    int32_t frame, type, param1;
    int64_t offset;
    bool operator==(const Entry&) const = default;
};

// Drops Param2 and the reason, which these tests do not compare.
std::vector<Entry> Simple(const std::vector<vector_element>& entries)
{
    std::vector<Entry> out;
    for (const auto& e : entries)
        out.push_back({e.StreamFrameIndex, e.ReportType, e.Param1, e.Offset});
    return out;
}

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "{frame " << e.frame << ", type " << e.type << ", param1 " << e.param1 << ", offset " << e.offset << "}";
}

TEST_F(ValidatorTest, RefusesCallsBeforeInitialisation)
{
    // Before initialisation, data and counter calls return -2 and parameter reads return -1, while
    // reset and uninitialise return 0. Only two "not initialized" lines are logged across these
    // five calls.
    int32_t count = 0, profile = 0;
    EXPECT_EQ(Add(MakeStream(2)), -2);
    EXPECT_EQ(engine.GetParsedFramesCount(&count), -2);
    EXPECT_EQ(engine.GetInitialParameters(&profile, nullptr, nullptr), -1);
    EXPECT_EQ(engine.ResetValidator(), 0);
    EXPECT_EQ(engine.UninitializeValidator(), 0);
    EXPECT_EQ(lines, std::vector<std::string>(2, "AAC Audio Decoder not initialized.\n"));

    // With no current fake, opening fails and initialisation returns -1. The engine stays
    // uninitialised, so AddData still returns -2.
    FakeDecoder::Current() = nullptr; // the decoder cannot be opened
    EXPECT_EQ(engine.InitializeValidator(), -1);
    EXPECT_TRUE(Logged("Can`t create AAC Audio Decoder.\n"));
    EXPECT_EQ(Add(MakeStream(2)), -2);
}

TEST_F(ValidatorTest, ChecksItsInput)
{
    ASSERT_EQ(engine.InitializeValidator(), 0);
    // A null pointer or a negative length is refused with -3.
    EXPECT_EQ(engine.AddData(nullptr, 0, false), -3);
    EXPECT_EQ(engine.AddData(MakeStream(1).data(), -5, false), -3);
    EXPECT_TRUE(Logged("No data error.\n"));

    // One byte over kInputCapacity is refused whole with -1, and the decoder receives nothing.
    const Bytes huge(CValidator::kInputCapacity + 1, 0x11);
    EXPECT_EQ(Add(huge), -1);
    EXPECT_TRUE(Logged("Error - buffer overrun.\n"));
    EXPECT_TRUE(fake.feeds.empty());

    // Nothing of the refused piece was kept: a stream fed afterwards starts at offset 0.
    EXPECT_EQ(Add(MakeStream(3), true), 0);
    EXPECT_EQ(Counters().parsed, 3);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ValidatorTest, EndOfStreamWithoutBytesRunsOnlyTheEndSteps)
{
    ASSERT_EQ(engine.InitializeValidator(), 0);
    // A null pointer with zero length is accepted when the end flag is set, unlike the -3 above.
    // The single DETECT_HEADER comes from initialisation, and no feed follows.
    EXPECT_EQ(engine.AddData(nullptr, 0, true), 0);
    EXPECT_EQ(fake.controls, std::vector<uint32_t>{CTRL_DETECT_HEADER});
    EXPECT_TRUE(fake.feeds.empty());
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ValidatorTest, CountsOneVerdictPerFrame)
{
    struct Case {
        const char* name;
        std::vector<FakeStep> steps;
        Counts expected;
    };
    // Each step gives the bytes consumed, the status and the output size, with an optional reason.
    const FakeStep decoded{100, STATUS_FRAME_DECODED, 4096};
    const FakeStep swallowed{100, STATUS_FRAME_DECODED, 0};
    const FakeStep failed{100, STATUS_FRAME_ERROR, 0, "Reserved code book"};
    // Status 0 is neither decoded nor an error: the decoder kept the frame, and it is counted as
    // failed.
    const FakeStep kept{100, 0, 0};
    const Case cases[] = {
        {"all decoded", {decoded, decoded, decoded, decoded}, {4, 4, 0}},
        {"a frame decoded without output still counts", {swallowed, decoded, decoded, decoded}, {4, 4, 0}},
        {"failed frames", {failed, decoded, failed, decoded}, {4, 2, 2}},
        {"all failed", {failed, failed, failed, failed}, {4, 0, 4}},
        {"a frame the decoder keeps for more bytes failed", {decoded, kept, decoded, decoded}, {4, 3, 1}},
    };
    // Each case re-initialises the engine, which clears the counters and entries of the previous
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.script.assign(c.steps.begin(), c.steps.end());
        ASSERT_EQ(engine.InitializeValidator(), 0);
        ASSERT_EQ(Add(MakeStream(4), true), 0);
        EXPECT_EQ(Counters(), c.expected);
        int32_t entries = 0;
        EXPECT_EQ(engine.GetCorruptedFramesCount(&entries), 0);
        // While the CORRUPTED_FRAME switch is on, each failed frame leaves exactly one entry.
        EXPECT_EQ(entries, c.expected.total_with_errors);
    }
}

TEST_F(ValidatorTest, CorruptedFrameEntriesNameTheirFrame)
{
    fake.script = {{100, STATUS_FRAME_DECODED, 4096},
                   {100, STATUS_FRAME_ERROR, 0, "Bitstream error: incorrect CRC."},
                   {100, STATUS_FRAME_DECODED, 4096},
                   {100, 0, 0}};
    ASSERT_EQ(engine.InitializeValidator(), 0);
    // Frames 0 and 1 sit at 0 and 100, seven junk bytes at 200, and frames 2 and 3 at 207 and 307.
    ASSERT_EQ(Add(Concat({MakeStream(2), Bytes(7, 0), MakeStream(2)}), true), 0);
    // Each entry carries the failed frame's own index and offset, like its junk entry.
    EXPECT_EQ(Simple(Entries()), (std::vector<Entry>{{1, CORRUPTED_FRAME, 0, 100},
                                                     {2, JUNK_BYTES, 7, 207},
                                                     {3, CORRUPTED_FRAME, 0, 307}}));
    // Entry 0 carries the decoder's own reason, the junk entry none, and the kept frame a fixed
    // text. A 4-byte buffer holds "The" and its terminator. Index 3 is past the three entries and
    // gives -4, and a null buffer gives -1.
    char reason[64];
    EXPECT_EQ(engine.GetCorruptedFrameReason(0, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "Bitstream error: incorrect CRC.");
    EXPECT_EQ(engine.GetCorruptedFrameReason(1, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "");
    EXPECT_EQ(engine.GetCorruptedFrameReason(2, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "The frame could not be decoded");
    EXPECT_EQ(engine.GetCorruptedFrameReason(2, reason, 4), 0);
    EXPECT_STREQ(reason, "The");
    EXPECT_EQ(engine.GetCorruptedFrameReason(3, reason, sizeof reason), -4);
    EXPECT_EQ(engine.GetCorruptedFrameReason(0, nullptr, 10), -1);
    // The frame the decoder kept was taken back from it, so the next stream starts clean.
    EXPECT_EQ(fake.feeds, (std::vector<int64_t>{100, 100, 100, 100, -1}));

    fake.script = {{100, STATUS_FRAME_ERROR, 0}};
    ASSERT_EQ(engine.ResetValidator(), 0);
    // With CORRUPTED_FRAME switched off, a failed frame still counts in total_with_errors but
    // leaves no entry.
    ASSERT_EQ(engine.SetValidationParameterState(CORRUPTED_FRAME, 0), 0);
    ASSERT_EQ(Add(MakeStream(2), true), 0);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Counters().total_with_errors, 1);
}

TEST_F(ValidatorTest, TheLastFrameCutByTheEndOfTheStreamIsCorrupted)
{
    const Bytes stream = MakeStream(3);
    ASSERT_EQ(engine.InitializeValidator(), 0);
    // Cutting 40 bytes from 300 leaves the third frame 60 of its 100 bytes. It counts as parsed
    // and as an error, and its reason gives both lengths.
    ASSERT_EQ(Add(Bytes(stream.begin(), stream.end() - 40), true), 0);
    EXPECT_EQ(Simple(Entries()), (std::vector<Entry>{{2, CORRUPTED_FRAME, 0, 200}}));
    char reason[64];
    EXPECT_EQ(engine.GetCorruptedFrameReason(0, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "Truncated frame: 60 of 100 bytes.");
    EXPECT_EQ(Counters(), (Counts{3, 2, 1}));
    // The decoder never sees the cut frame.
    EXPECT_EQ(fake.feeds, (std::vector<int64_t>{100, 100}));
}

TEST_F(ValidatorTest, HeaderChecks)
{
    // The 100 junk bytes put frame k at 100 * (k + 1). The last frame, 7, is at 800, and the three
    // 0x22 bytes follow it.
    Bytes stream = Concat({Bytes(100, 0), MakeStream(2)});
    Append(stream, MakeStream(2, {.sampling_frequency_index = 3}));
    Append(stream, MakeStream(2, {.channel_configuration = 0}));
    Append(stream, MakeFrame({.channel_configuration = 0, .original_copy = 1, .home = 1}));
    Append(stream, MakeFrame({.profile = 0, .protection_absent = 0}));
    Append(stream, Bytes(3, 0x22));
    ASSERT_EQ(engine.InitializeValidator(), 0);
    ASSERT_EQ(Add(stream, true), 0);
    // Change entries compare each frame with the one before and carry the new value as Param1.
    // Frame 4 returns to 44100 Hz. Frame 5 repeats channel configuration 0, so only VALID_CHANNELS
    // is reported for it. JUNK_AT_THE_END carries the last frame's offset, 800.
    EXPECT_EQ(Simple(Entries()), (std::vector<Entry>{
                                     {0, JUNK_BYTES, 100, 100},
                                     {2, CHANGING_FREQUENCY, 48000, 300},
                                     {4, CHANGING_FREQUENCY, 44100, 500},
                                     {4, VALID_CHANNELS, 0, 500},
                                     {4, CHANGING_CHANNELS, 0, 500},
                                     {5, VALID_CHANNELS, 0, 600},
                                     {6, VALID_CHANNELS, 0, 700},
                                     {6, CHANGING_COPYRIGHT, 1, 700},
                                     {6, CHANGING_HOME, 1, 700},
                                     {7, CHANGING_PROTECTION, 0, 800},
                                     {7, CHANGING_PROFILE, 0, 800},
                                     {7, CHANGING_CHANNELS, 2, 800},
                                     {7, CHANGING_COPYRIGHT, 0, 800},
                                     {7, CHANGING_HOME, 0, 800},
                                     {8, JUNK_AT_THE_END, 3, 800},
                                 }));
    // These come from the first frame: profile is 1 although frame 7 reported 0.
    int32_t profile = -1, frequency = -1, channels = -1;
    EXPECT_EQ(engine.GetInitialParameters(&profile, &frequency, &channels), 0);
    EXPECT_EQ(profile, 1);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(channels, 2);
}

TEST_F(ValidatorTest, SwitchesControlTheChecks)
{
    // Switch 7 off during the change: no entry, and the comparison resumes against 44100 Hz.
    ASSERT_EQ(engine.InitializeValidator(), 0);
    ASSERT_EQ(Add(MakeStream(2)), 0);
    ASSERT_EQ(engine.SetValidationParameterState(CHANGING_FREQUENCY, 0), 0);
    ASSERT_EQ(Add(MakeStream(2, {.sampling_frequency_index = 3})), 0);
    ASSERT_EQ(engine.SetValidationParameterState(CHANGING_FREQUENCY, 0x100), 0); // only the low byte counts
    ASSERT_EQ(engine.SetValidationParameterState(CHANGING_FREQUENCY, 1), 0);
    ASSERT_EQ(Add(MakeStream(2, {.sampling_frequency_index = 3}), true), 0);
    // Frames 2 and 3 both run at 48000 Hz. The single entry names frame 3 at offset 300, not frame
    // 2, so frame 3 was the first judged with the switch on again.
    EXPECT_EQ(Simple(Entries()), (std::vector<Entry>{{3, CHANGING_FREQUENCY, 48000, 300}}));

    struct Case {
        int32_t index;
        int32_t result;
        bool writes;
    };
    // Indices 8, 15 and -1 are refused with -1 and leave state untouched. Indices 1, 2, 4 and 6
    // accept both calls, but the read writes nothing. Every other index reads back the 0 just set.
    const Case cases[] = {{0, 0, true},   {1, 0, false},  {2, 0, false},  {3, 0, true},   {4, 0, false},
                          {5, 0, true},   {6, 0, false},  {7, 0, true},   {8, -1, false}, {9, 0, true},
                          {10, 0, true},  {11, 0, true},  {12, 0, true},  {13, 0, true},  {14, 0, true},  {15, -1, false},
                          {-1, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        uint8_t state = 0x55;
        EXPECT_EQ(engine.SetValidationParameterState(c.index, 0), c.result);
        EXPECT_EQ(engine.GetValidationParameterState(c.index, &state), c.result);
        EXPECT_EQ(state, c.writes ? 0 : 0x55);
    }

    // Switches survive a reset but not a new initialisation.
    ASSERT_EQ(engine.ResetValidator(), 0);
    uint8_t state = 1;
    // The loop switched JUNK_BYTES off, and it stays off through the reset. InitializeValidator
    // turns it back on.
    EXPECT_EQ(engine.GetValidationParameterState(JUNK_BYTES, &state), 0);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(engine.InitializeValidator(), 0);
    EXPECT_EQ(engine.GetValidationParameterState(JUNK_BYTES, &state), 0);
    EXPECT_EQ(state, 1);
}

TEST_F(ValidatorTest, ReportIndexOutOfRange)
{
    ASSERT_EQ(engine.InitializeValidator(), 0);
    ASSERT_EQ(Add(Concat({Bytes(10, 0), MakeStream(2)}), true), 0);
    // Filled with 7s to show that a refused read leaves the entry untouched.
    vector_element entry{7, 7, 7, 7.0, 7};
    // The stream yields one junk entry, so index 1 is already out of range, as is the largest
    // unsigned index. Both return -4.
    EXPECT_EQ(engine.GetCorruptedFramesReport(1, entry), -4);
    EXPECT_EQ(engine.GetCorruptedFramesReport(0xFFFFFFFFu, entry), -4);
    EXPECT_EQ(entry.StreamFrameIndex, 7);
    EXPECT_EQ(entry.Offset, 7);
    EXPECT_TRUE(Logged("Incorrect index input.\n"));
}

TEST_F(ValidatorTest, ResetStartsTheNextStreamLikeTheFirst)
{
    ASSERT_EQ(engine.InitializeValidator(), 0);
    // Ends with two stray bytes and no end flag, so the reset comes in the middle of an unfinished
    // stream.
    ASSERT_EQ(Add(Concat({MakeStream(3), Bytes{0x22, 0x22}})), 0);
    ASSERT_EQ(engine.ResetValidator(), 0);
    // The decoder is sent back to header detection, as after initialisation.
    EXPECT_EQ(std::count(fake.controls.begin(), fake.controls.end(), CTRL_DETECT_HEADER), 2);
    EXPECT_TRUE(fake.detecting);
    const size_t feeds_before = fake.feeds.size();

    // The 5 junk bytes give an entry at offset 5, the first frame. No CHANGING_FREQUENCY appears
    // although the previous stream ran at 44100 Hz, and parsed counts only the two new frames.
    ASSERT_EQ(Add(Concat({Bytes(5, 0), MakeStream(2, {.sampling_frequency_index = 3})}), true), 0);
    EXPECT_EQ(Simple(Entries()), (std::vector<Entry>{{0, JUNK_BYTES, 5, 5}}));
    EXPECT_EQ(Counters().parsed, 2);
    // The header step ran again before decoding (INIT_DECODER follows the second DETECT_HEADER).
    EXPECT_EQ(std::count(fake.controls.begin(), fake.controls.end(), CTRL_INIT_DECODER), 2);
    EXPECT_GT(fake.feeds.size(), feeds_before);
    int32_t frequency = 0;
    EXPECT_EQ(engine.GetInitialParameters(nullptr, &frequency, nullptr), 0);
    EXPECT_EQ(frequency, 48000);
}

TEST_F(ValidatorTest, AFrameWithoutAHeaderTheDecoderKnowsIsCorrupted)
{
    // Header detection fails for the first piece, which holds one frame and half of the next.
    fake.header_found = false;
    ASSERT_EQ(engine.InitializeValidator(), 0);
    const Bytes stream = MakeStream(4);
    const Bytes first(stream.begin(), stream.begin() + 150), rest(stream.begin() + 150, stream.end());
    // AddData returns -1 and logs both lines, yet the engine goes on. Once headers are found,
    // frame 0 is reported corrupted, and the counts are 4 parsed, 3 decoded and 1 with errors.
    EXPECT_EQ(Add(first), -1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Could not find audio header\n", "Could not decode the stream.\n"}));
    fake.header_found = true;
    EXPECT_EQ(Add(rest, true), 0);
    EXPECT_EQ(Simple(Entries()), (std::vector<Entry>{{0, CORRUPTED_FRAME, 0, 0}}));
    EXPECT_EQ(Counters(), (Counts{4, 3, 1}));

    // A failing decoder initialisation after a reset makes AddData return -1 with its own log
    // line.
    fake.init_result = -1;
    ASSERT_EQ(engine.ResetValidator(), 0);
    EXPECT_EQ(Add(stream), -1);
    EXPECT_TRUE(Logged("Could not initialize frame parser.\n"));
}

TEST_F(ValidatorTest, DecodesEachFrameAloneWhateverThePieces)
{
    // 5 junk bytes, 100-byte frames at 5, 105 and 205, then 3 junk bytes, 150-byte frames at 308
    // and 458, and 2 trailing bytes.
    const Bytes stream = Concat({Bytes(5, 0x22), MakeStream(3), Bytes(3, 0x22), MakeStream(2, {.length = 150}),
                                 Bytes(2, 0x22)});
    std::vector<Entry> whole;
    // Every piece size, down to single bytes, must give the same feeds and entries. The feeds are
    // cleared and the engine re-initialised for each size.
    for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(4096)}) {
        SCOPED_TRACE(piece);
        fake.feeds.clear();
        fake.script = {{-1, STATUS_FRAME_DECODED, 4096},
                       {-1, STATUS_FRAME_ERROR, 0, "Reserved code book"},
                       {-1, STATUS_FRAME_DECODED, 4096},
                       {-1, STATUS_FRAME_DECODED, 4096},
                       {-1, STATUS_FRAME_ERROR, 0, "Invalid escape sequence"}};
        ASSERT_EQ(engine.InitializeValidator(), 0);
        for (size_t at = 0; at < stream.size(); at += piece) {
            const size_t n = std::min(piece, stream.size() - at);
            ASSERT_EQ(engine.AddData(stream.data() + at, static_cast<int32_t>(n), at + n == stream.size()), 0);
        }
        // Each feed is exactly one frame, never a piece of one or a run of several.
        EXPECT_EQ(fake.feeds, (std::vector<int64_t>{100, 100, 100, 150, 150}));
        // The last frame's offset, 458, is shared by its corrupted entry and the trailing junk
        // entry.
        EXPECT_EQ(Simple(Entries()), (std::vector<Entry>{{0, JUNK_BYTES, 5, 5},
                                                         {1, CORRUPTED_FRAME, 0, 105},
                                                         {3, JUNK_BYTES, 3, 308},
                                                         {4, CORRUPTED_FRAME, 0, 458},
                                                         {5, JUNK_AT_THE_END, 2, 458}}));
        EXPECT_EQ(Counters(), (Counts{5, 3, 2}));
    }
}

TEST_F(ValidatorTest, NeverTrustsTheDecoderWithMoreThanItWasGiven)
{
    // The step claims 1 << 30 consumed bytes, far more than one 100-byte frame. All four frames
    // across both calls are still parsed.
    fake.script = {{1 << 30, STATUS_FRAME_DECODED, 4096}};
    ASSERT_EQ(engine.InitializeValidator(), 0);
    ASSERT_EQ(Add(MakeStream(2)), 0);
    ASSERT_EQ(Add(MakeStream(2), true), 0);
    EXPECT_EQ(Counters().parsed, 4);
}

} // namespace
