// The binding to demultiplexer libraries, driven with scripted libraries copied into a folder
// under the names of the container kinds.
#include "DemuxTestSupport.h"

#include "CVDMXMediaTypes.h"
#include "DemuxOutputName.h"
#include "QvDemux.h"

#include <algorithm>
#include <filesystem>

using namespace demuxtest;

namespace {

// Takes a snapshot of the captured lines and looks for an exact whole-line match, so a line that
// only contains the text does not count.
bool Logged(LogCapture& log, const std::string& line)
{
    const auto lines = log.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Copies one built scripted library into the folder under a container kind's file name, replacing
// an earlier copy; the name is appended directly, so the folder must already end with a separator.
void Install(const std::string& built, const std::string& folder, const std::string& name)
{
    std::filesystem::copy_file(built, folder + name, std::filesystem::copy_options::overwrite_existing);
}

} // namespace

// Each case gives a category, a type and whether IsMediaTypeInCategory must accept the pair; for
// 1022 the types just below and above its accepted ones are rejected, and type 0 belongs to none
// of the categories tried.
TEST(MediaTypeCategory, MembershipFollowsTheTable)
{
    struct Case {
        int32_t category, type;
        bool member;
    };
    const Case cases[] = {
        {1022, 140, true}, {1022, 143, true}, {1022, 144, false}, {1022, 139, false}, {1006, 30, false},
        {1005, 30, true},  {1000, 10, true},  {1001, 5, true},    {1002, 40, true},   {1020, 202, false},
        {1020, 231, true}, {1021, 132, true}, {1023, 172, true},  {1024, 165, true},  {1025, 160, true},
        {1007, 127, true}, {1008, 13, true},  {1009, 25, true},   {1003, 20, true},   {1004, 15, true},
        {0, 0, false},     {1022, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMediaTypeInCategory(c.category, c.type), c.member) << c.category << " " << c.type;
}

// Name and extension are looked up independently: several types have no name ("Unknown") yet a
// specific extension, and types outside the table fall back to "Unknown" and ".bin".
TEST(MediaTypeCategory, NamesAndExtensions)
{
    struct Case {
        int32_t type;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {140, "AAC audio", ".aac"},       {143, "AAC audio", ".aac"},  {141, "AAC audio", ".aac"},
        {3, "MPEG-2 video", ".m2v"},      {131, "MPEG audio", ".mpa"}, {132, "MPEG audio", ".mpa"},
        {160, "Unknown", ".amr"},         {165, "Unknown", ".wma"},    {231, "Qt PCM audio", ".pcm"},
        {280, "DVD Subpicture", ".bin"},  {144, "Unknown", ".bin"},    {0, "Unknown", ".bin"},
        {151, "Dolby Digital Plus audio", ".ac3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMediaTypeName(c.type), c.name) << c.type;
        EXPECT_EQ(GetMediaTypeFileExt(c.type), c.ext) << c.type;
    }
}

// The result keeps the input's base name without its last extension, adds the first four-digit
// number not yet taken in the save folder, then the type's extension.
TEST(DemuxOutputName, FirstFreeNumberInTheSaveFolder)
{
    TempFolder dir;
    const std::string folder = dir.Path();
    EXPECT_EQ(GetFreeOutputFileName("/some/where/news.ts", folder, 140), folder + "news_0000.aac");
    WriteAll(folder + "news_0000.aac", "x");
    WriteAll(folder + "news_0001.aac", "x");
    // news_0000 and news_0001 exist now, so the next free number is 0002.
    EXPECT_EQ(GetFreeOutputFileName("/some/where/news.ts", folder, 142), folder + "news_0002.aac");
    EXPECT_EQ(GetFreeOutputFileName("news.ts", folder, 3), folder + "news_0000.m2v");
    // With an empty folder the name has no directory; only ".mp4" is dropped, and 999 falls back
    // to ".bin".
    EXPECT_EQ(GetFreeOutputFileName("clip.v1.mp4", "", 999), "clip.v1_0000.bin");
}

// Each test gets its own temporary folder; its Path() ends with a separator.
class QvDemuxBinding : public ::testing::Test {
protected:
    TempFolder dir;
    std::string folder = dir.Path();
};

// The binding needs both the primary and the companion library, and fails without a log line when
// the companion is absent; CheckMPEG2Libraries logs the failure itself.
TEST_F(QvDemuxBinding, MissingCompanionMakesTheKindUnavailableWithoutALine)
{
    Install(FAKE_DEMUX_LIBRARY, folder, "libqv_demux_mp2.so");
    LogCapture log;
    TQvDemux demux("libqv_demux_mp2.so", "libcv_demux_mp2.so");
    EXPECT_FALSE(demux.LoadQVDemuxLibrary(folder));
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_FALSE(CheckMPEG2Libraries(folder));
    EXPECT_TRUE(Logged(log, "vld: Error in CheckMPEG2Libraries - cannot load QVDemux library."));

    Install(FAKE_DEMUX_LIBRARY, folder, "libcv_demux_mp2.so");
    // Passing the folder without its trailing separator shows the loader adds one before the file
    // names.
    EXPECT_TRUE(demux.LoadQVDemuxLibrary(folder.substr(0, folder.size() - 1))); // separator added
    EXPECT_TRUE(CheckMPEG2Libraries(folder));
}

// A library lacking the abort entry makes the load fail with a line, yet it stays loaded: a second
// load is refused as already loaded, and the entries resolved before the failure still work.
TEST_F(QvDemuxBinding, LibraryWithoutAbortIsRejectedAndStaysLoaded)
{
    Install(FAKE_DEMUX_LIBRARY_NO_ABORT, folder, "libqv_demux_wav.so");
    LogCapture log;
    TQvDemux demux("libqv_demux_wav.so", "");
    EXPECT_FALSE(demux.LoadQVDemuxLibrary(folder));
    EXPECT_TRUE(Logged(log, "Error in TQvDemux.LoadQVDemuxLibrary - FAbortDemuxFunc call...\r\n"));
    EXPECT_FALSE(demux.LoadQVDemuxLibrary(folder));
    EXPECT_TRUE(Logged(log, "Error in TQvDemux.LoadQVDemuxLibrary - library already loaded.\r\n"));
    // Resolved entries stay usable until the library is released.
    EXPECT_TRUE(demux.LoadFile("a.fake"));
    EXPECT_TRUE(demux.UnloadQVDemuxLibrary());
    // After the release the abort entry is reported as never initialised.
    EXPECT_FALSE(demux.AbortDemux(10));
    EXPECT_TRUE(Logged(log, "Error in TQvDemux.AbortDemux - FAbortDemuxFunc not initialized."));
}

// A second release also succeeds, and a load works again afterwards.
TEST_F(QvDemuxBinding, SecondLoadIsRefusedUntilReleased)
{
    Install(FAKE_DEMUX_LIBRARY, folder, "libqv_demux_avi.so");
    LogCapture log;
    TQvDemux demux("libqv_demux_avi.so", "");
    ASSERT_TRUE(demux.LoadQVDemuxLibrary(folder));
    EXPECT_FALSE(demux.LoadQVDemuxLibrary(folder));
    EXPECT_TRUE(Logged(log, "Error in TQvDemux.LoadQVDemuxLibrary - library already loaded.\r\n"));
    EXPECT_TRUE(demux.UnloadQVDemuxLibrary());
    EXPECT_TRUE(demux.UnloadQVDemuxLibrary());
    EXPECT_TRUE(demux.LoadQVDemuxLibrary(folder));
}

// Before any library is loaded the calls fail with "not initialised" lines, while UnloadFile
// succeeds because no file is open.
TEST_F(QvDemuxBinding, CallsReportTheLibraryResults)
{
    Install(FAKE_DEMUX_LIBRARY, folder, "libqv_demux_asf.so");
    LogCapture log;
    TQvDemux demux("libqv_demux_asf.so", "");
    int32_t count = -1, program = -1, type = -1, id = -1;
    EXPECT_FALSE(demux.GetStreamsCount(count));
    EXPECT_TRUE(Logged(log, "Error in TQvDemux.GetStreamsCount - FGetStreamsCountFunc not initialized."));
    EXPECT_TRUE(demux.UnloadFile()); // nothing to close

    ASSERT_TRUE(demux.LoadQVDemuxLibrary(folder));
    EXPECT_FALSE(demux.LoadFile("movie.avi"));
    // The scripted library refuses this name without a line; the only captured line is the earlier
    // GetStreamsCount error.
    EXPECT_TRUE(log.Lines().size() == 1u) << "a refused file is no error";
    ASSERT_TRUE(demux.LoadFile("movie.fake"));
    ASSERT_TRUE(demux.GetStreamsCount(count));
    EXPECT_EQ(count, 2);
    // The scripted file's second stream reports program 1, type 141 and id 257.
    ASSERT_TRUE(demux.GetStreamMediaType(1, program, type, id));
    EXPECT_EQ(program, 1);
    EXPECT_EQ(type, 141);
    EXPECT_EQ(id, 257);
    // Index 5 is past the scripted file's two streams, so the library call fails and the binding
    // logs it.
    EXPECT_FALSE(demux.GetStreamMediaType(5, program, type, id));
    EXPECT_TRUE(Logged(log, "Error in TQvDemux.GetStreamMediaType - FGetStreamMediaTypeFunc call..."));
    EXPECT_FALSE(demux.DemuxStreamToFile(0, folder + "out.bin"));
    EXPECT_TRUE(Logged(log, "Error in TQvDemux.DemuxStreamToFile - FDemuxStreamToFileFunc call..."));
    // With no demultiplexing running there is nothing to abort, so the call succeeds.
    EXPECT_TRUE(demux.AbortDemux(10)); // nothing runs
}

TEST_F(QvDemuxBinding, FirstESMediaTypeNeedsExactlyOneStream)
{
    LogCapture log;
    int32_t type = -1;
    // With no library in the folder, one call logs the errors of all four steps checked below.
    EXPECT_FALSE(GetFirstESMediaType("x.fake", type, folder));
    for (const char* line : {"vld: Error in GetFirstESMediaType - cannot load QVDemux library.",
                             "vld: Error in GetFirstESMediaType - cannot load file calling QVDemux.LoadFile.",
                             "vld: Error in GetFirstESMediaType - no streams found with QVDemux.GetStreamsCount.",
                             "vld: Error in GetFirstESMediaType - cannot get stream media type with "
                             "QVDemux.GetStreamMediaType."})
        EXPECT_TRUE(Logged(log, line)) << line;

    Install(FAKE_DEMUX_LIBRARY, folder, "libqv_demux_mp2.so");
    Install(FAKE_DEMUX_LIBRARY, folder, "libcv_demux_mp2.so");
    // Two streams make the call fail, yet the first stream's type, 3, is still written out.
    EXPECT_FALSE(GetFirstESMediaType("x.fake", type, folder)); // the scripted file has two streams
    EXPECT_EQ(type, 3);
}
