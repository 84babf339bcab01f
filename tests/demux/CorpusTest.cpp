// Every container of the shared stream corpus, when it is there: each AAC stream extracts as
// FFmpeg's ADTS output of the same stream, and the result decodes.
#include "DemuxTestSupport.h"

#include "CVDMXMediaTypes.h"
#include "QVDemuxEx.h"

#include <filesystem>

using namespace demuxtest;
namespace fs = std::filesystem;

// Skipped when the corpus folder is missing; when it is present ffmpeg must be installed, because
// every stream is checked against it.
TEST(SharedCorpus, ContainersExtractLikeFFmpeg)
{
    const fs::path corpus = fs::path(FRAMESCOPE_SHARED_STREAMS) / "containers";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no shared stream corpus";
    ASSERT_EQ(std::system("ffmpeg -version >/dev/null 2>&1"), 0) << "ffmpeg is not installed (scripts/setup installs it)";
    TempFolder dir;
    // Both paths are reused for every stream of every file, each write replacing the last.
    const std::string ours = dir.Path() + "ours.aac", reference = dir.Path() + "ref.aac";
    int aacStreams = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        // A new demultiplexer for each file, as the library holds one file at a time.
        TQVDemuxEx demux(FRAMESCOPE_BIN_DIR);
        ASSERT_TRUE(demux.LoadFile(file));
        int32_t count = 0;
        ASSERT_TRUE(demux.GetStreamsCount(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t program = 0, type = 0, id = 0;
            ASSERT_TRUE(demux.GetStreamMediaType(i, program, type, id));
            // Only ADTS and raw AAC streams are compared; any other type, LATM included, is
            // skipped here.
            if (type != CVDMXMediaTypes::MT_AAC_ADTS && type != CVDMXMediaTypes::MT_AAC_Raw)
                continue;
            ++aacStreams;
            std::vector<uint8_t> data(1 << 20), extracted;
            ASSERT_TRUE(demux.StartDemultiplexingStream(i));
            for (int32_t n; (n = demux.ReadData(data.data(), static_cast<int32_t>(data.size()))) > 0;)
                extracted.insert(extracted.end(), data.begin(), data.begin() + n);
            demux.StopDemultiplexing();
            const std::string quoted = "'" + file + "'";
            // ffmpeg copies the same stream index into ADTS, the format the library's output is
            // compared against.
            ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + quoted + " -map 0:" + std::to_string(i)
                                   + " -c:a copy -f adts '" + reference + "' >/dev/null 2>&1")
                                      .c_str()),
                      0);
            EXPECT_TRUE(extracted == ReadAll(reference)) << "stream " << i;
            std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(extracted.data()),
                                                        static_cast<std::streamsize>(extracted.size()));
            // -xerror makes ffmpeg stop with an error at the first decoding error and "-f null"
            // discards the audio, so a zero status means the extracted stream decoded.
            EXPECT_EQ(std::system(("ffmpeg -v error -xerror -i '" + ours + "' -f null - >/dev/null 2>&1").c_str()), 0)
                << "stream " << i << " decodes";
        }
    }
    // At least 14 AAC streams across the corpus, so a corpus with files missing cannot pass
    // quietly.
    EXPECT_GE(aacStreams, 14);
}

// LOAS files re-framed as ADTS equal the ADTS stream they were made from.
TEST(SharedCorpus, LatmBecomesTheAdtsItWasMadeFrom)
{
    const fs::path corpus = FRAMESCOPE_SHARED_STREAMS;
    const fs::path latm = corpus / "latm" / "lc_stereo_44k_128k_from_adts.latm";
    if (!fs::exists(latm))
        GTEST_SKIP() << "no shared stream corpus";
    TQVDemuxEx demux(FRAMESCOPE_BIN_DIR);
    ASSERT_TRUE(demux.LoadFile(latm.string()));
    std::vector<uint8_t> data(1 << 20), extracted;
    // The LOAS file is read as its stream 0 and must give the bytes of the ADTS file it was made
    // from.
    ASSERT_TRUE(demux.StartDemultiplexingStream(0));
    for (int32_t n; (n = demux.ReadData(data.data(), static_cast<int32_t>(data.size()))) > 0;)
        extracted.insert(extracted.end(), data.begin(), data.begin() + n);
    EXPECT_TRUE(extracted == ReadAll((corpus / "adts" / "lc_stereo_music_44k_128k.aac").string()));
}
