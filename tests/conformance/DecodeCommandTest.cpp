// framescope-cli decode: WAV and raw output, formats, and its messages for bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the decode command through the shell with stderr sent to a temporary file named by process
// id, so stdout holds only what the command writes there and messages are read separately; the
// file is removed after reading.
CommandRun DecodeCommand(const std::string& arguments)
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/";
    const std::string err_file = folder + "framescope_decode_err_" + std::to_string(::getpid());
    const std::string command = std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli decode " + arguments + " 2>" + err_file;
    CommandRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // pclose waits for the program to end, so the error file is complete before it is read below.
    run.status = WEXITSTATUS(pclose(pipe));
    std::ifstream err(err_file);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::remove(err_file.c_str());
    return run;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reads a little-endian unsigned value of up to 4 bytes at offset at: bytes 0x40 0x1F give 0x1F40,
// which is 8000.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

const std::string kStream = std::string(FRAMESCOPE_FIXTURES) + "/conformance/lc_stereo_8k.aac";

TEST(DecodeCommand, WritesWavOfEachFormat)
{
    struct Case {
        const char* format;
        uint16_t tag;
        int bits;
    };
    // WAV format tag 1 is integer PCM and 3 is IEEE float; u8 is still tag 1, with 8 bits.
    const Case cases[] = {{"s16", 1, 16}, {"s24", 1, 24}, {"f32", 3, 32}, {"u8", 1, 8}};
    const std::string wav = std::filesystem::temp_directory_path().string() + "/framescope_decode_" +
                            std::to_string(::getpid()) + ".wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const CommandRun run = DecodeCommand("'" + kStream + "' -o '" + wav + "' --skip none --format " + c.format);
        ASSERT_EQ(run.status, 0) << run.err;
        // 2.688 s is 21 × 1024 = 21504 samples per channel at 8000 Hz, since --skip none keeps
        // every decoded sample.
        EXPECT_EQ(run.out, "21 frames decoded, 0 frames failed, 8000 Hz, 2 channels, 2.688 s\n");
        const std::vector<uint8_t> b = ReadAll(wav);
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        // Offsets follow the 44-byte WAV header: format tag at 20, channels at 22, rate at 24,
        // bits per sample at 34, data size at 40.
        EXPECT_EQ(Le(b, 20, 2), c.tag);
        EXPECT_EQ(Le(b, 22, 2), 2u);
        EXPECT_EQ(Le(b, 24, 4), 8000u);
        EXPECT_EQ(Le(b, 34, 2), static_cast<uint32_t>(c.bits));
        EXPECT_EQ(Le(b, 40, 4), b.size() - 44);
        // Data size is frames × 1024 samples × 2 channels × bytes per sample: for s24, 21 × 1024 ×
        // 2 × 3 = 129024.
        EXPECT_EQ(Le(b, 40, 4), 21u * 1024 * 2 * c.bits / 8);
        // A float file must hold real signal within ±1: a peak above 0.01 rules out silence.
        if (c.tag == 3) {
            float peak = 0;
            for (size_t i = 44; i + 4 <= b.size(); i += 4) {
                float v;
                std::memcpy(&v, &b[i], 4);
                peak = std::max(peak, std::abs(v));
            }
            EXPECT_GT(peak, 0.01f);
            EXPECT_LE(peak, 1.0f);
        }
    }
    std::remove(wav.c_str());
}

TEST(DecodeCommand, RawPcmToStandardOutputWithDownmixAndDefaultSkip)
{
    // With the default skip one frame's worth is dropped: 20 frames × 1024 mono samples × 2 bytes.
    // With -o - the summary moves to stderr, leaving stdout for samples.
    const CommandRun run = DecodeCommand("'" + kStream + "' -o - --channels 1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), 20u * 1024 * 2);
    EXPECT_NE(run.err.find("21 frames decoded"), std::string::npos);
}

TEST(DecodeCommand, FloatOutputIsTheDecodersSamplesAtFullScaleOne)
{
    const CommandRun f32 = DecodeCommand("'" + kStream + "' -o - --skip none --format f32");
    const CommandRun s24 = DecodeCommand("'" + kStream + "' -o - --skip none --format s24");
    ASSERT_EQ(f32.status, 0) << f32.err;
    ASSERT_EQ(s24.status, 0) << s24.err;
    // Both outputs must hold the same count of samples, 4 bytes each in f32 and 3 in s24.
    ASSERT_EQ(f32.out.size() / 4, s24.out.size() / 3);
    int64_t off_by_more = 0;
    // Each float times 2^23 (8388608) is set against its 24-bit sample, and a gap over half a step
    // counts as a miss.
    for (size_t i = 0; i < s24.out.size() / 3; ++i) {
        float f;
        std::memcpy(&f, &f32.out[4 * i], 4);
        // Bytes are assembled little-endian, and a value with bit 23 set is made negative:
        // 0xFFFFFF becomes -1.
        int32_t v = static_cast<uint8_t>(s24.out[3 * i]) | (static_cast<uint8_t>(s24.out[3 * i + 1]) << 8) |
                    (static_cast<uint8_t>(s24.out[3 * i + 2]) << 16);
        if (v & 0x800000) v -= 0x1000000;
        // The 24-bit value is the float rounded; nothing in this stream reaches full scale.
        if (std::abs(static_cast<double>(f) * 8388608.0 - v) > 0.5) ++off_by_more;
    }
    EXPECT_EQ(off_by_more, 0);
}

TEST(DecodeCommand, AdifIsDecodedWithItsHeadersConfiguration)
{
    // Heads of ADIF files: their raw data blocks hold bytes that look like ADTS syncs.
    struct Case {
        const char* file;
        const char* summary;
    };
    const Case cases[] = {
        {"lc_mono_44k_cbr_head.adif", "44100 Hz, 1 channels"},
        {"lc_51_48k_head.adif", "48000 Hz, 6 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CommandRun run =
            DecodeCommand("'" + std::string(FRAMESCOPE_FIXTURES) + "/decoder/" + c.file + "' -o - --skip none");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
        // The leading space catches a count of exactly zero without matching counts that end in 0,
        // such as 10 or 20.
        EXPECT_EQ(run.err.find(" 0 frames decoded"), std::string::npos) << run.err;
    }
}

TEST(DecodeCommand, RefusesBadInputWithAClearMessage)
{
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::string missing = std::string(FRAMESCOPE_FIXTURES) + "/conformance/no_such_file.aac";
    const std::string text = std::filesystem::temp_directory_path().string() + "/framescope_decode_text_" +
                             std::to_string(::getpid()) + ".txt";
    // 4000 'x' bytes give a file that has content but holds no AAC stream, for the last case.
    std::ofstream(text) << std::string(4000, 'x');
    const Case cases[] = {
        {"'" + missing + "' -o -", "cannot find"},
        {"'" + kStream + "'", "expected -o OUT.wav"},
        {"'" + kStream + "' -o - --format s12", "unknown format 's12'"},
        {"'" + kStream + "' -o - --channels 9", "--channels wants a number from 1 to 8"},
        {"'" + kStream + "' -o x.wav --format s8", "s8 has no WAV form"},
        {"'" + text + "' -o -", "no AAC stream found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun run = DecodeCommand(c.arguments);
        // Each refusal must exit with 1, and the message is searched for anywhere in stderr, not
        // matched whole.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    std::remove(text.c_str());
}

} // namespace
