// Decodes every AAC LC and Main stream of the shared corpus without start skip and compares it
// with the FFmpeg reference decode; prints one table row per stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "FileUtils.h"
#include "LibraryDecoder.h"
#include "NoiseScan.h"
#include "PcmCompare.h"

namespace {

struct CorpusStream {
    std::string name;
    int channels = 0;
    std::string reference;     // path below the corpus folder
    std::string noise_source;  // ADTS stream whose blocks tell where noise was coded
};

// Streams whose differences lie outside raw data block decoding and reconstruction, each held to the
// difference measured when it was understood: anything larger is a failure like any other.
struct KnownDeviation {
    const char* why;
    double rms_lsb;
    int max_lsb;
};
const std::map<std::string, KnownDeviation> kKnown = {
    {"adts/mpeg2_main_pred_stereo_48k_128k.aac",
     {"the reference applies the previous frame's prediction_used above max_sfb (the two references differ by 12 LSB)",
      0.1412, 12}},
    {"adts/lc_tns_off_48k_128k.aac", {"first block: without a previous window shape the current (KBD) one is used", 0.0450, 5}},
    {"adts/lc_tns_on_48k_128k.aac", {"first block: without a previous window shape the current (KBD) one is used", 0.0420, 5}},
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    return fields;
}

// The FFmpeg reference named in a manifest row: its own, or that of the stream it was made from.
std::string FfmpegReference(const std::string& corpus, const std::string& name, const std::string& references)
{
    std::string source = name;
    const size_t as = references.find("as adts/");
    if (as != std::string::npos) {
        const size_t end = references.find_first_of(",; ", as + 3);
        source = references.substr(as + 3, end == std::string::npos ? std::string::npos : end - as - 3);
    }
    std::string flat = source;
    const size_t slash = flat.find('/');
    if (slash != std::string::npos) flat.replace(slash, 1, "__");
    const size_t dot = flat.rfind('.');
    if (dot != std::string::npos) flat.erase(dot);
    for (const char* kind : {".ffmpeg.f32le.gz", ".ffmpeg.s16.flac"}) {
        const std::string candidate = "refs/" + flat + kind;
        if (FileExists(corpus + "/" + candidate)) return candidate;
    }
    return {};
}

std::vector<CorpusStream> LoadCorpus(const std::string& corpus)
{
    std::vector<CorpusStream> streams;
    std::ifstream manifest(corpus + "/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() < 9) continue;
        const std::string& name = f[0];
        const bool folder = name.rfind("adts/", 0) == 0 || name.rfind("adif/", 0) == 0;
        if (!folder || f[8] != "decode" || (f[2] != "LC" && f[2] != "Main")) continue;
        // Frames of several raw data blocks decode their first block only.
        if (name.find("multi_rdb") != std::string::npos) continue;
        CorpusStream stream;
        stream.name = name;
        stream.channels = std::atoi(f[4].c_str());
        stream.reference = FfmpegReference(corpus, name, f[7]);
        const size_t as = f[7].find("as adts/");
        stream.noise_source = as == std::string::npos ? name : f[7].substr(as + 3, f[7].find_first_of(",; ", as + 3) - as - 3);
        streams.push_back(stream);
    }
    return streams;
}

TEST(SharedCorpusConformance, LcAndMainStreamsMatchTheFfmpegReference)
{
    const std::string corpus = FRAMESCOPE_SHARED_STREAMS;
    if (!FileExists(corpus + "/MANIFEST.tsv")) GTEST_SKIP() << "shared stream corpus not present";
    const std::vector<CorpusStream> streams = LoadCorpus(corpus);
    ASSERT_FALSE(streams.empty());

    std::printf("%-44s %-4s %5s %9s %9s %8s %5s %7s %7s  %s\n", "stream", "ref", "lag", "length", "compared", "rms_lsb",
                "max", "mean_db", "worst", "verdict");
    int failures = 0;
    for (const CorpusStream& stream : streams) {
        const DecodedPcm decoded = DecodeWithLibrary(corpus + "/" + stream.name);
        Pcm ours{decoded.channels, decoded.samples};
        Pcm reference;
        const char* problem = stream.reference.empty()                                            ? "no FFmpeg reference"
                              : !decoded.ok                                                       ? "nothing decoded"
                              : !ReadReference(corpus + "/" + stream.reference, stream.channels, reference) ? "reference unreadable"
                                                                                                  : nullptr;
        if (problem) {
            ++failures;
            std::printf("%-44s %s: FAIL\n", stream.name.c_str(), problem);
            continue;
        }
        const bool float_reference = stream.reference.find(".f32le") != std::string::npos;
        if (!float_reference) {
            // A 16-bit reference is compared with our samples rounded and clamped the same way.
            for (float& v : ours.samples) v = std::clamp(std::nearbyint(v), -32768.0f, 32767.0f);
        }
        const NoiseMap noise = NoiseBlocksOfAdts(corpus + "/" + stream.noise_source);
        const Comparison c = ComparePcm(ours, reference, noise);
        const auto known = kKnown.find(stream.name);
        const double rms_ceiling = known == kKnown.end() ? kRmsTargetLsb : known->second.rms_lsb;
        const int max_ceiling = known == kKnown.end() ? 1 : known->second.max_lsb;
        // A stream of noise bands only is compared by energy; every other stream sample by sample.
        const bool samples_match = (c.compared > 0 || c.noise_blocks > 0) && c.rms_lsb <= rms_ceiling &&
                                   c.max_lsb <= max_ceiling;
        const bool energy_match = c.noise_blocks == 0 || c.mean_block_db <= 0.5;
        const bool pass = c.lag == 0 && ours.channels == stream.channels && ours.length() == reference.length() &&
                          samples_match && energy_match;
        failures += pass ? 0 : 1;
        const std::string verdict = !pass ? "FAIL" : known == kKnown.end() ? "pass" : "pass within known: " + std::string(known->second.why);
        std::printf("%-44s %-4s %5lld %9s %9lld %8.4f %5d %7.3f %7.3f  %s\n", stream.name.c_str(),
                    float_reference ? "f32" : "s16", static_cast<long long>(c.lag),
                    ours.length() == reference.length() ? "equal" : std::to_string(ours.length() - reference.length()).c_str(),
                    static_cast<long long>(c.compared), c.rms_lsb, c.max_lsb, c.mean_block_db, c.worst_block_db,
                    verdict.c_str());
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
