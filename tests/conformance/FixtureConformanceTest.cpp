// Streams made with FFmpeg's encoder at test time, decoded by FFmpeg as float references and by
// our library without start skip: each must match sample by sample, or by block energy where
// noise substitution is on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "FileUtils.h"
#include "LibraryDecoder.h"
#include "NoiseScan.h"
#include "PcmCompare.h"

namespace {

// source and encoder are pasted into an ffmpeg command line as they stand, so their quoting has to
// suit the shell.
struct Clip {
    const char* name;
    const char* source;   // lavfi graph
    const char* encoder;  // encoder options
    int channels;
};

// A tone pair with a click train gives long, start, short and stop windows and TNS; the noise
// source gives noise bands when PNS is on.
constexpr const char* kTones =
    "-f lavfi -i \"sine=f=440:d=2:r=44100\" -f lavfi -i \"sine=f=1250:d=2:r=44100,volume=0.5\" "
    "-f lavfi -i \"aevalsrc='if(lt(mod(t,0.25),0.004),0.8*sin(2*PI*3000*t),0)':d=2:s=44100\" "
    "-filter_complex \"[0][2]amix=2:normalize=0[l];[1][2]amix=2:normalize=0[r];[l][r]amerge=2\"";
constexpr const char* kNoise =
    "-f lavfi -i \"anoisesrc=c=pink:d=2:r=48000:a=0.3\" -f lavfi -i \"sine=f=700:d=2:r=48000\" "
    "-filter_complex \"[0][1]amix=2,pan=stereo|c0=c0|c1=0.7*c0\"";
constexpr const char* kMono = "-f lavfi -i \"sine=f=330:d=2:r=32000,volume=0.7\" -ac 1";

// Each clip turns on a few coding tools and leaves the rest off, so a mismatch points at the tools
// in use; main_mono checks prediction with one channel.
const Clip kClips[] = {
    {"lc_tools_off", kTones, "-c:a aac -b:a 128k -aac_ms 0 -aac_is 0 -aac_pns 0 -aac_tns 0", 2},
    {"lc_ms_tns", kTones, "-c:a aac -b:a 96k -aac_ms 1 -aac_is 0 -aac_pns 0 -aac_tns 1", 2},
    {"lc_intensity", kTones, "-c:a aac -b:a 32k -aac_ms 0 -aac_is 1 -aac_pns 0 -aac_tns 0", 2},
    {"lc_pns", kNoise, "-c:a aac -b:a 48k -aac_pns 1 -aac_is 0 -aac_tns 0", 2},
    {"main_prediction", kTones, "-c:a aac -profile:a aac_main -aac_pred 1 -b:a 128k -aac_pns 0", 2},
    {"main_mono", kMono, "-c:a aac -profile:a aac_main -aac_pred 1 -b:a 48k -aac_pns 0", 1},
};

// Lets gtest print a clip by its name in messages instead of its raw bytes.
void PrintTo(const Clip& clip, std::ostream* os)
{
    *os << clip.name;
}

bool RunShell(const std::string& command)
{
    // Output is discarded; only a zero exit counts as success.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class FixtureConformance : public ::testing::TestWithParam<Clip> {
protected:
    static void SetUpTestSuite()
    {
        // One folder, named by process id, holds every clip's stream and reference for the whole
        // suite and is removed after the last test.
        folder_ = TempFolder() + "framescope_conformance_" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    static std::string folder_;
};
std::string FixtureConformance::folder_;

TEST_P(FixtureConformance, MatchesTheFfmpegFloatDecode)
{
    const Clip& clip = GetParam();
    // Each test checks for ffmpeg itself, so a missing install fails every clip rather than
    // skipping it.
    ASSERT_TRUE(RunShell("ffmpeg -version")) << "ffmpeg is not installed (scripts/setup installs it)";
    const std::string stream = folder_ + clip.name + ".aac";
    const std::string reference = folder_ + clip.name + ".f32le";
    // The clip is encoded to ADTS, then ffmpeg decodes that stream to raw 32-bit float, which
    // ReadReference loads below as the reference.
    ASSERT_TRUE(RunShell(std::string("ffmpeg -y -v error ") + clip.source + " " + clip.encoder + " -f adts " + stream));
    ASSERT_TRUE(RunShell("ffmpeg -y -v error -i " + stream + " -f f32le -c:a pcm_f32le " + reference));

    const DecodedPcm decoded = DecodeWithLibrary(stream);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.channels, clip.channels);
    Pcm ours{decoded.channels, decoded.samples};
    Pcm ffmpeg;
    ASSERT_TRUE(ReadReference(reference, clip.channels, ffmpeg));
    // Blocks where the stream codes noise are compared by energy, not sample by sample, because
    // substituted noise need not match between decoders.
    const NoiseMap noise = NoiseBlocksOfAdts(stream);
    const Comparison c = ComparePcm(ours, ffmpeg, noise);
    std::printf("%-16s lag %lld compared %lld rms %.4f LSB max %d LSB noise blocks %lld mean %.3f dB worst %.3f dB\n",
                clip.name, static_cast<long long>(c.lag), static_cast<long long>(c.compared), c.rms_lsb, c.max_lsb,
                static_cast<long long>(c.noise_blocks), c.mean_block_db, c.worst_block_db);
    EXPECT_EQ(c.lag, 0);
    EXPECT_EQ(ours.length(), ffmpeg.length());
    EXPECT_LT(c.rms_lsb, kRmsTargetLsb);
    // A one-step difference is allowed for rounding, but no sample may be further off.
    EXPECT_LE(c.max_lsb, 1);
    EXPECT_LE(c.mean_block_db, 0.5);
}

// The name generator makes each instance's name the clip name, so a failure reads like
// Clips/FixtureConformance.MatchesTheFfmpegFloatDecode/lc_pns.
INSTANTIATE_TEST_SUITE_P(Clips, FixtureConformance, ::testing::ValuesIn(kClips),
                         [](const testing::TestParamInfo<Clip>& info) { return std::string(info.param.name); });

} // namespace
