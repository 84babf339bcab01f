// Streams damaged at test time: each frame the decoder cannot decode is named once, at its own
// index and offset, with its reason, whatever the pieces the stream arrives in; no clean frame is.
#include "DamagedStreams.h"
#include "EngineLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using damage::Bytes;

namespace {

// A clean stream from FFmpeg's encoder: a tone, so that every frame is long.
std::optional<Bytes> EncodeTone(const std::string& name, int channels)
{
    // The process id and the name make the temporary path unique, so parallel runs do not
    // overwrite each other's file.
    const fs::path out = fs::temp_directory_path() / ("framescope_damage_" + std::to_string(::getpid()) + name);
    // The bit-exact flags make the encoded stream identical on every run; stdin comes from
    // /dev/null.
    const std::string command = "ffmpeg -v error -y -f lavfi -i 'sine=frequency=997:sample_rate=44100:duration=1.5' "
                                "-ac " + std::to_string(channels) +
                                " -c:a aac -b:a 96k -fflags +bitexact -flags:a +bitexact -f adts '" + out.string() +
                                "' </dev/null";
    // A failing ffmpeg, or none on the path, gives a non-zero status and so no stream.
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    Bytes bytes = ReadFile(out);
    fs::remove(out);
    return bytes;
}

// The mono stream with every frame CRC-protected: the header and the single channel element's first
// 192 bits after its id.
std::vector<Bytes> ProtectMono(const std::vector<Bytes>& frames)
{
    std::vector<Bytes> out;
    for (const Bytes& f : frames) {
        // The three bits right after the 56-bit header must be zero.
        EXPECT_EQ(damage::Bits(f, 56, 3), 0u) << "the raw data block must open with its channel element";
        // At least 40 payload bytes (320 bits) leave room for the 3-bit id plus the 192 protected
        // bits.
        EXPECT_GE(f.size(), 7u + 40u) << "the element must be longer than the region";
        // One region starting 3 bits into the raw data block and 192 bits long; the last value is
        // the payload in bits, e.g. 1544 for a 200-byte frame.
        out.push_back(damage::Protect(f, {{3, 192, 8 * static_cast<int64_t>(f.size() - 7)}}));
    }
    return out;
}

// One stream to check: its frames, the indices of those altered, and the rules for the reports.
struct Case {
    std::string name;
    std::vector<Bytes> frames;
    std::set<int32_t> damaged;
    // Every damaged frame must be named (else only damaged frames may be).
    bool all_named;
    // What each reason must start with; empty: any reason.
    std::string reason;
};

void Check(EngineLibrary& engine, const Case& c)
{
    SCOPED_TRACE(c.name);
    // The offsets are each frame's start within the joined stream; every reported offset must
    // equal its frame's.
    const Bytes stream = damage::Join(c.frames);
    const std::vector<int64_t> offsets = damage::Offsets(c.frames);
    // The whole stream goes in at once, in 1 MiB pieces.
    const DecoderView view = Decoder(RunStream(engine, stream, 1 << 20));
    std::set<int32_t> named;
    for (const auto& [frame, offset, reason] : view.corrupted) {
        // insert returns false for an index already seen, so each frame may be named only once.
        EXPECT_TRUE(named.insert(frame).second) << "frame " << frame << " named twice";
        EXPECT_TRUE(c.damaged.count(frame)) << "clean frame " << frame << " named: " << reason;
        // Asserting first stops the test before offsets is indexed out of range.
        ASSERT_LT(static_cast<size_t>(frame), offsets.size());
        EXPECT_EQ(offset, offsets[static_cast<size_t>(frame)]) << frame;
        // rfind at position 0 tests for a prefix; an empty reason prefix matches any reason.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << frame << ": " << reason;
    }
    if (c.all_named) {
        // Only when every damaged frame must be named do the two sets have to be equal; otherwise
        // a damaged frame may go unnoticed.
        EXPECT_EQ(named, c.damaged);
    }
    // The same stream must give the same result in 1-, 7-, 4096-byte and 1 MiB pieces.
    ExpectSameWhateverThePieces(engine, stream, {1, 7, 4096, 1 << 20});
}

class DamagedFramesTest : public LibraryTest {};

TEST_F(DamagedFramesTest, CrcProtectedFrames)
{
    const auto mono = EncodeTone("mono.aac", 1);
    ASSERT_TRUE(mono) << "ffmpeg could not encode the AAC tone";
    const std::vector<Bytes> clean = ProtectMono(damage::SplitFrames(*mono));
    ASSERT_GT(clean.size(), 40u);

    // Frames come in by value, so each case flips bits in its own copy and clean stays untouched.
    auto damaged = [&](std::vector<Bytes> frames, std::initializer_list<std::pair<int32_t, int64_t>> flips) {
        for (const auto& [frame, bit] : flips)
            damage::Flip(frames[static_cast<size_t>(frame)], bit);
        return frames;
    };
    // Header 0-55, crc_check 56-71, raw data block from 72: its id, then the protected 192 bits.
    constexpr int64_t kPrivateBit = 22, kBufferFullness = 48, kTag = 75, kGainLsb = 86;
    // A fixed seed makes the generated pair frames the same on every run; the immediately invoked
    // lambda below draws from the same generator after these thirty.
    std::mt19937 random(13);
    std::vector<Bytes> pairs;
    for (int i = 0; i < 30; ++i)
        pairs.push_back(damage::MakeProtectedPairFrame(random, 8 + i % 12, i % 3 ? 0.6 : 0.05, i % 2 ? 0.9 : 0.0).frame);

    // Flips the decoder ignores can only be caught by the CRC check, so that case requires this
    // reason.
    const std::string crc = "Bitstream error: incorrect CRC.";
    const Case cases[] = {
        {"mono, clean", clean, {}, true, ""},
        {"mono, bits the decoder ignores inside the regions",
         damaged(clean, {{3, kTag}, {10, kBufferFullness}, {11, kGainLsb}, {30, kPrivateBit}}), {3, 10, 11, 30},
         true, crc},
        {"mono, bits inside the regions", damaged(clean, {{5, 100}, {6, 150}, {7, 200}, {20, 260}}), {5, 6, 7, 20},
         true, ""},
        {"mono, bits beyond the regions", damaged(clean, {{4, 400}, {12, 500}, {25, 700}}), {4, 12, 25}, false, ""},
        {"pair, clean", pairs, {}, true, ""},
        {"pair, the first region", damaged(pairs, {{2, 76}, {9, 100}, {17, 260}}), {2, 9, 17}, true, ""},
        {"pair, the second channel's region",
         [&] {
             std::vector<Bytes> frames = pairs;
             for (int f : {4, 13, 21}) {
                 // A long first channel puts the second beyond the first region.
                 const damage::PairFrame p = damage::MakeProtectedPairFrame(random, 20, 0.3, 0.9);
                 // Bit 120 of the second channel then lies past the first region's end at 3 + 192.
                 EXPECT_GT(p.second_ics + 120, 3 + 192);
                 // More than 128 bits of the second channel remain, so bit 120 is still inside the
                 // element.
                 EXPECT_GT(p.element_end - p.second_ics, 128);
                 frames[static_cast<size_t>(f)] = p.frame;
                 // Adding 72 turns a position within the raw data block into a bit of the frame.
                 damage::Flip(frames[static_cast<size_t>(f)], 72 + p.second_ics + 120);
             }
             return frames;
         }(),
         {4, 13, 21}, true, ""},
    };
    for (const Case& c : cases)
        Check(*engine, c);
}

TEST_F(DamagedFramesTest, UnprotectedPayloads)
{
    const auto stereo = EncodeTone("stereo.aac", 2);
    ASSERT_TRUE(stereo) << "ffmpeg could not encode the AAC tone";
    // Unprotected stereo frames: only the decoding itself can reveal damage.
    const std::vector<Bytes> clean = damage::SplitFrames(*stereo);
    ASSERT_GT(clean.size(), 40u);
    std::mt19937 random(7);
    auto edit = [&](std::initializer_list<int> which, const std::function<void(Bytes&)>& change) {
        std::vector<Bytes> frames = clean;
        for (int f : which)
            change(frames[static_cast<size_t>(f)]);
        return frames;
    };
    auto garbage = [&](Bytes& f) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (size_t i = 7; i < f.size(); ++i)
            f[i] = static_cast<uint8_t>(byte(random) & 0xFE); // no sync word inside
    };
    auto zeros = [](Bytes& f) { std::fill(f.begin() + 7, f.end(), 0); };
    // Three bits anywhere after the header; such flips may leave a frame decodable, so not every
    // damaged frame has to be named.
    auto flips = [&](Bytes& f) {
        std::uniform_int_distribution<int64_t> bit(56, 8 * static_cast<int64_t>(f.size()) - 1);
        for (int i = 0; i < 3; ++i)
            damage::Flip(f, bit(random));
    };
    std::vector<Bytes> cut = clean;
    // Only the bytes are cut; the header still states the full length, so the frame must be
    // reported as truncated.
    cut.back().resize(cut.back().size() / 2);

    const Case cases[] = {
        {"garbage payloads", edit({5, 6, 20}, garbage), {5, 6, 20}, true, ""},
        {"zeroed payloads", edit({2, 9}, zeros), {2, 9}, true, ""},
        {"payload bit flips", edit({3, 11, 19, 27, 35}, flips), {3, 11, 19, 27, 35}, false, ""},
        {"the last frame cut", cut, {static_cast<int32_t>(cut.size() - 1)}, true, "Truncated frame: "},
    };
    for (const Case& c : cases)
        Check(*engine, c);
}

// HE-AAC frames whose SBR payload (with, in v2, its parametric stereo data) is all one-bits: the AAC
// core still decodes, the payload does not parse.
TEST_F(DamagedFramesTest, SbrAndPsPayloads)
{
    for (const char* name : {"he_v1_stereo_22k_32k_head.aac", "he_v2_stereo_32k_16k_head.aac"}) {
        const std::vector<Bytes> clean = damage::SplitFrames(ReadFile(fs::path(FRAMESCOPE_FIXTURES) / "he" / name));
        ASSERT_GT(clean.size(), 20u) << name;
        std::vector<Bytes> frames = clean;
        std::set<int32_t> damaged;
        for (int32_t f : {4, 9, 15}) {
            Bytes& frame = frames[static_cast<size_t>(f)];
            const auto sbr = damage::FindSbrPayload(frame);
            ASSERT_TRUE(sbr) << name << " frame " << f;
            // Sets every bit of the SBR payload to one except the first four after extension_bit,
            // up to the end of its count bytes.
            for (int64_t bit = sbr->extension_bit + 4; bit < sbr->extension_bit + 8 * sbr->count; ++bit)
                damage::SetBit(frame, bit);
            damaged.insert(f);
        }
        Check(*engine, {std::string(name) + ", clean", clean, {}, true, ""});
        Check(*engine, {std::string(name) + ", damaged", frames, damaged, true, ""});
        // Fed in 4096-byte pieces, every report must give an SBR or PS reason.
        const DecoderView view = Decoder(RunStream(*engine, damage::Join(frames), 4096));
        for (const auto& [frame, offset, reason] : view.corrupted)
            EXPECT_TRUE(reason.rfind("SBR error", 0) == 0 || reason.rfind("PS error", 0) == 0) << reason;
    }
}

} // namespace
