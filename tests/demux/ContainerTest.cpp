// Our demultiplexer libraries on containers that FFmpeg makes at test time from short clips:
// stream lists, media types, the library that accepts each kind, and extraction equal byte for
// byte to FFmpeg's own ADTS output of the same stream.
#include "DemuxTestSupport.h"

#include "CVDMXMediaTypes.h"
#include "QVDemuxEx.h"
#include "QvDemux.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace demuxtest;

namespace {

// Folder of the built demultiplexer libraries and of framescope-cli, ending in "/" so that file
// names can be appended to it directly.
const std::string BinDir = std::string(FRAMESCOPE_BIN_DIR) + "/";

// Output and errors of the command are discarded; the result is true only when the shell reports
// exit status zero, which is how Reference and the long-stream test notice that ffmpeg failed.
bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes keep a path that holds spaces together as one shell word in the commands built
// below.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// One row of the table: the file's name in the container folder, the ffmpeg recipe that makes it,
// the library expected to accept it, and the media type of each stream in index order.
struct Container {
    const char* file;
    const char* make; // ffmpeg arguments after the inputs, or nullptr for a file made otherwise
    const char* library;
    // The size of this list is the stream count the tests expect, and its entries in the AAC
    // category pick the streams that ExtractionEqualsFFmpegAdtsOutput extracts.
    std::vector<int32_t> mediaTypes;
};

// Inputs: 0 stereo AAC clip (ADTS), 1 mono AAC clip at 48 kHz, 2 test picture.
const Container TestContainers[] = {
    {"clip.aac", "-map 0 -c copy -f adts", "libqv_demux_mp2.so", {140}},
    {"clip.ts", "-map 0 -c copy -f mpegts", "libqv_demux_mp2.so", {140}},
    {"multi.ts", "-map 2 -map 0 -map 1 -c:v mpeg2video -c:a copy -f mpegts", "libqv_demux_mp2.so", {3, 140, 140}},
    {"clip204.ts", nullptr, "libqv_demux_mp2.so", {140}}, // clip.ts with 204-byte packets, made below
    {"clip.m2ts", "-map 2 -map 0 -c:v mpeg2video -c:a copy -f mpegts -mpegts_m2ts_mode 1", "libqv_demux_mp2.so",
     {3, 140}},
    {"latm.ts", "-map 1 -c:a aac -f mpegts -mpegts_flags latm", "libqv_demux_mp2.so", {141}},
    {"latm_ref.aac", "-map 1 -c:a aac -f adts", "libqv_demux_mp2.so", {140}}, // the same encode as ADTS
    {"clip.mpg", "-map 2 -map 0 -c:v mpeg2video -c:a mp2 -f vob", "libqv_demux_mp2.so", {3, 131}},
    {"clip.mp4", "-map 2 -map 0 -c:v mpeg4 -c:a copy -f mp4", "libqv_demux_mp4.so", {4, 142}},
    {"clip.mov", "-map 0 -c copy -f mov", "libqv_demux_mp4.so", {142}},
    {"pce.m4a", "-map 0 -ac 6 -c:a aac -aac_pce 1 -f mp4", "libqv_demux_mp4.so", {142}},
    {"prores.mov", "-map 2 -map 0 -c:v prores_ks -c:a copy -f mov", "libqv_demux_prores.so", {127, 142}},
    {"clip.mkv", "-map 0 -map 1 -c copy -f matroska", "libqv_demux_mp4.so", {142, 142}},
    {"clip.avi", "-map 2 -map 0 -c:v mpeg4 -c:a copy -f avi", "libqv_demux_avi.so", {4, 140}},
    {"clip.asf", "-map 0 -c copy -f asf", "libqv_demux_asf.so", {140}},
    {"clip.wav", "-map 0 -c copy -f wav", "libqv_demux_wav.so", {140}},
    {"clip.mxf", "-map 2 -map 1 -c:v mpeg2video -c:a pcm_s16le -f mxf", "libqv_demux_mxf.so", {3, 201}},
};

// The containers are made once per build and shared by the test processes (ctest runs every test
// in a process of its own); each file is written under a temporary name and renamed into place.
std::string ContainerFolder()
{
    // Every name and recipe goes into the hash, so a change to any recipe leads to a new folder
    // instead of the reuse of files made by the old recipe.
    std::string recipes;
    for (const auto& c : TestContainers)
        recipes += std::string(c.file) + (c.make ? c.make : "");
    // The remainder keeps the suffix to at most six digits, for example "<containers>-123456/".
    return std::string(DEMUX_TEST_CONTAINERS) + "-" + std::to_string(std::hash<std::string> {}(recipes) % 1000000) + "/";
}

// Empty when the file is there; else what went wrong, FFmpeg's own words included.
std::string MakeOnce(const std::string& path, const std::string& ffmpegArguments)
{
    // A file only reaches its final name after ffmpeg has succeeded, so a file that exists is
    // taken as complete.
    if (std::filesystem::exists(path))
        return {};
    // The process id in the temporary name keeps two test processes that make the same file at
    // once from writing to one path; each of them renames a complete file into place.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    // -nostdin stops ffmpeg from reading the terminal, -y lets it overwrite a temporary file left
    // behind earlier, and 2>&1 sends its error messages into the pipe read below.
    const std::string command = "ffmpeg -nostdin -v error -y " + ffmpegArguments + " " + Quote(temporary) + " 2>&1";
    std::string said;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "ffmpeg could not be started";
    char buffer[512];
    // The whole output is read before pclose, so ffmpeg never blocks on a full pipe while this
    // process waits for it to end.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        said.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status; an ffmpeg killed by a signal counts as a failure, just as a
    // non-zero exit does.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::filesystem::path(path).filename().string() + ": ffmpeg " + ffmpegArguments + " failed: " + said;
    std::error_code ec;
    // The error_code overload reports a failed rename in ec instead of throwing an exception.
    std::filesystem::rename(temporary, path, ec);
    return ec ? "renaming " + temporary + ": " + ec.message() : std::string();
}

// A transport stream with 204-byte packets: every 188-byte packet followed by 16 bytes of
// (here empty) Reed-Solomon parity.
bool MakeWidePackets(const std::string& from, const std::string& to)
{
    if (std::filesystem::exists(to))
        return true;
    if (!std::filesystem::exists(from))
        return false;
    const auto packets = ReadAll(from);
    std::vector<uint8_t> wide;
    // Only whole packets are copied and a partial packet at the end is dropped; a 376-byte input
    // gives two packets and 2 × 204 = 408 bytes of output.
    for (std::size_t pos = 0; pos + 188 <= packets.size(); pos += 188) {
        wide.insert(wide.end(), packets.begin() + static_cast<std::ptrdiff_t>(pos),
                    packets.begin() + static_cast<std::ptrdiff_t>(pos + 188));
        wide.insert(wide.end(), 16, 0);
    }
    const std::string temporary = to + "." + std::to_string(::getpid()) + ".tmp";
    // The file is written under a temporary name and renamed, as in MakeOnce, so other processes
    // never read a half-written file.
    std::ofstream(temporary, std::ios::binary)
        .write(reinterpret_cast<const char*>(wide.data()), static_cast<std::streamsize>(wide.size()));
    std::error_code ec;
    std::filesystem::rename(temporary, to, ec);
    // An empty or unreadable clip.ts counts as a failure even if the rename succeeded.
    return !packets.empty() && !ec;
}

// Suite fixture: SetUpTestSuite makes the shared containers and the per-process output folder,
// SetUp fails each test when anything could not be made, and the helpers read streams through the
// library and through ffmpeg.
class Containers : public ::testing::Test {
protected:
    // Every recipe is tried; each one that fails is named, and every test of the suite fails with them.
    static void SetUpTestSuite()
    {
        // The folder name depends on the recipes, so every process of one build finds the same
        // folder.
        dir_ = ContainerFolder();
        // create_directories does nothing when the folder is already there.
        std::filesystem::create_directories(dir_);
        // The output folder belongs to this process only; TearDownTestSuite deletes it, which
        // removes the folder together with its contents.
        out_ = new TempFolder;
        // The inputs are numbered by their order here, which is the numbering the "-map" arguments
        // of the recipes use: 0 is the stereo clip, 1 the mono clip, and 2 a generated two-second
        // test picture.
        const std::string inputs = " -i " + Quote(dir_ + "stereo.aac") + " -i " + Quote(dir_ + "mono.aac")
            + " -f lavfi -i testsrc=size=128x96:rate=25:duration=2";
        // The lambda captures nothing; it reaches the static failures_ directly and adds one line
        // for each failed recipe.
        const auto make = [](const std::string& path, const std::string& arguments) {
            const std::string failure = MakeOnce(path, arguments);
            if (!failure.empty())
                failures_ += failure + "\n";
        };
        // Cleared so that a second setup of the suite in the same process does not report old
        // failures.
        failures_.clear();
        // The two source clips come first, because every recipe in the table reads them as inputs.
        make(dir_ + "stereo.aac",
             "-f lavfi -i sine=frequency=440:duration=2:sample_rate=44100 -ac 2 -c:a aac -b:a 96k -f adts");
        make(dir_ + "mono.aac", "-f lavfi -i sine=frequency=1000:duration=2:sample_rate=48000 -c:a aac -b:a 64k -f adts");
        for (const auto& c : TestContainers)
            if (c.make)
                make(dir_ + c.file, inputs + " -t 2 " + c.make);
        // Must follow the loop, because clip204.ts is built from the clip.ts that the loop makes.
        if (!MakeWidePackets(dir_ + "clip.ts", dir_ + "clip204.ts"))
            failures_ += "clip204.ts could not be made from clip.ts\n";
        // A file of 100000 identical bytes, used wherever a file that is no container must be
        // refused.
        if (!std::filesystem::exists(dir_ + "junk.bin"))
            WriteAll(dir_ + "junk.bin", std::string(100000, '\x5A'));
    }
    static void TearDownTestSuite()
    {
        delete out_;
        out_ = nullptr;
    }
    // After a fatal failure in SetUp, googletest does not run the test body, so each test of the
    // suite stops here with the list of failed recipes.
    void SetUp() override
    {
        if (!failures_.empty())
            GTEST_FAIL() << "the test containers could not be made:\n" << failures_;
    }

    // The containers, and a folder of this process for what the tests write.
    static std::string Dir() { return dir_; }
    // Only valid between SetUpTestSuite and TearDownTestSuite, while out_ is set.
    static std::string Out() { return out_->Path(); }

    // FFmpeg's own ADTS output of stream index of file.
    static std::vector<uint8_t> Reference(const std::string& file, int index)
    {
        // The same path is reused on every call; it is removed first so that a failed ffmpeg run
        // cannot leave the previous call's output to be read.
        const std::string out = Out() + "ref.aac";
        std::filesystem::remove(out);
        // "-map 0:index" takes ffmpeg's stream numbering, and the comparisons rely on it matching
        // the library's index; "-c:a copy" rewraps the access units without encoding them again.
        EXPECT_TRUE(Shell("ffmpeg -v error -y -i " + Quote(file) + " -map 0:" + std::to_string(index)
                        + " -c:a copy -f adts " + Quote(out)));
        return ReadAll(out);
    }

    // Starts the stream, appends the first n bytes of each read until ReadData returns zero or
    // less, then stops; with a small piece such as 777 bytes, ADTS frames are split across reads.
    static std::vector<uint8_t> ReadStream(TQVDemuxEx& demux, int index, int32_t piece)
    {
        std::vector<uint8_t> data, buffer(static_cast<std::size_t>(piece));
        EXPECT_TRUE(demux.StartDemultiplexingStream(index));
        for (int32_t n; (n = demux.ReadData(buffer.data(), piece)) > 0;)
            data.insert(data.end(), buffer.begin(), buffer.begin() + n);
        EXPECT_TRUE(demux.StopDemultiplexing());
        return data;
    }

    static inline std::string dir_;
    static inline TempFolder* out_ = nullptr;
    static inline std::string failures_;
};

} // namespace

// For each container: the library that accepted it, and the media type of every stream, with count
// and order checked in one comparison at the end.
TEST_F(Containers, StreamListsMediaTypesAndAcceptingLibrary)
{
    for (const auto& c : TestContainers) {
        SCOPED_TRACE(c.file);
        TQVDemuxEx demux(BinDir);
        ASSERT_TRUE(demux.LoadFile(Dir() + c.file));
        EXPECT_EQ(demux.OpenedLibraryName(), c.library);
        int32_t count = 0;
        ASSERT_TRUE(demux.GetStreamsCount(count));
        std::vector<int32_t> types;
        for (int32_t i = 0; i < count; ++i) {
            // The outputs start at -1, so a call that leaves one of them unset shows up as -1.
            int32_t program = -1, type = -1, id = -1;
            ASSERT_TRUE(demux.GetStreamMediaType(i, program, type, id));
            types.push_back(type);
        }
        EXPECT_EQ(types, c.mediaTypes);
    }
}

// multi.ts holds three streams mapped in the order picture, stereo, mono; ffmpeg's MPEG-TS muxer
// puts them all in program 1 and by default gives them packet identifiers counted up from 256 in
// that order.
TEST_F(Containers, TransportStreamIdentifiers)
{
    TQVDemuxEx demux(BinDir);
    ASSERT_TRUE(demux.LoadFile(Dir() + "multi.ts"));
    for (int32_t i = 0; i < 3; ++i) {
        int32_t program = -1, type = -1, id = -1;
        ASSERT_TRUE(demux.GetStreamMediaType(i, program, type, id));
        EXPECT_EQ(program, 1);
        EXPECT_EQ(id, 256 + i) << "the packet identifier";
    }
}

TEST_F(Containers, ExtractionEqualsFFmpegAdtsOutput)
{
    for (const auto& c : TestContainers) {
        const std::string file = Dir() + c.file;
        std::vector<int> aac;
        // Only streams of the AAC category are compared here, and LATM streams are left out; the
        // LATM stream has its own test below.
        for (std::size_t i = 0; i < c.mediaTypes.size(); ++i)
            if (IsMediaTypeInCategory(CVDMXMediaTypes::MTC_AAC, c.mediaTypes[i])
                && c.mediaTypes[i] != CVDMXMediaTypes::MT_AAC_LATM)
                aac.push_back(static_cast<int>(i));
        std::vector<std::vector<uint8_t>> expected;
        for (int i : aac) {
            expected.push_back(Reference(file, i));
            // Requiring more than 1000 bytes stops the test from passing by comparing two empty
            // outputs.
            ASSERT_GT(expected.back().size(), 1000u) << c.file;
        }
        {
            // The object is scoped to this block so that it is destroyed before the direct route
            // below opens the same file.
            TQVDemuxEx demux(BinDir);
            ASSERT_TRUE(demux.LoadFile(file)) << c.file;
            for (std::size_t k = 0; k < aac.size(); ++k) {
                SCOPED_TRACE(std::string(c.file) + " stream " + std::to_string(aac[k]));
                // One read of 1 MiB and many 777-byte reads must both give exactly FFmpeg's bytes.
                EXPECT_TRUE(ReadStream(demux, aac[k], 1024 * 1024) == expected[k]);
                EXPECT_TRUE(ReadStream(demux, aac[k], 777) == expected[k]) << "again, in small pieces";
            }
        }
        // A library holds one file per process: the direct route runs once the threaded one is done.
        TQvDemux direct(c.library, "");
        ASSERT_TRUE(direct.LoadQVDemuxLibrary(BinDir));
        ASSERT_TRUE(direct.LoadFile(file));
        for (std::size_t k = 0; k < aac.size(); ++k) {
            SCOPED_TRACE(std::string(c.file) + " stream " + std::to_string(aac[k]) + " to a file");
            // Every stream is written to the same path, which replaces the previous stream's
            // output.
            ASSERT_TRUE(direct.DemuxStreamToFile(aac[k], Out() + "direct.aac"));
            EXPECT_TRUE(ReadAll(Out() + "direct.aac") == expected[k]);
        }
    }
}

TEST_F(Containers, LatmIsReframedAsAdts)
{
    TQVDemuxEx demux(BinDir);
    ASSERT_TRUE(demux.LoadFile(Dir() + "latm.ts"));
    // 1 MiB pieces, read until the stream ends.
    const auto extracted = ReadStream(demux, 0, 1024 * 1024);
    EXPECT_GT(extracted.size(), 1000u);
    // latm.ts and latm_ref.aac come from the same mono input with the same encoder options, so the
    // test relies on those two encodes giving the same access units.
    EXPECT_TRUE(extracted == ReadAll(Dir() + "latm_ref.aac")) << "the encoder's access units under ADTS headers";
}

// The library's delivery stops when AbortDemux comes from another thread while it runs.
TEST_F(Containers, AbortFromAnotherThreadEndsTheDelivery)
{
    // "-stream_loop 40" repeats the stereo clip, so it plays 41 times; a full delivery would be
    // about 41 clips long, well above the limit of 30 checked below.
    const std::string file = Out() + "long.ts";
    ASSERT_TRUE(Shell("ffmpeg -v error -y -stream_loop 40 -i " + Quote(Dir() + "stereo.aac") + " -c copy -f mpegts "
                      + Quote(file)));
    // State shared between the delivery callback and the aborting thread: endedAtOnce receives the
    // answer of AbortDemux(0), and aborted receives that of the waiting request.
    struct Delivery {
        TQvDemux* demux = nullptr;
        std::size_t bytes = 0;
        std::thread aborter;
        std::promise<bool> requested; // the answer of a request that does not wait
        bool endedAtOnce = true;
        bool aborted = false;
    };
    TQvDemux demux("libqv_demux_mp2.so", "libcv_demux_mp2.so");
    ASSERT_TRUE(demux.LoadQVDemuxLibrary(BinDir));
    ASSERT_TRUE(demux.LoadFile(file));
    Delivery delivery;
    delivery.demux = &demux;
    // A lambda without captures converts to the plain function pointer the library expects; the
    // Delivery reaches it through the owner pointer.
    auto send = [](void* owner, const uint8_t*, int32_t size) -> int32_t {
        auto* d = static_cast<Delivery*>(owner);
        // Only the first piece starts the aborter, because bytes is still zero at that point; the
        // callback then waits up to a minute for the answer of the request that does not wait.
        if (d->bytes == 0) {
            // While the delivery is held here, the other thread's first request, which does not
            // wait, returns once it is registered; its second waits for the delivery's end.
            d->aborter = std::thread([d] {
                d->requested.set_value(d->demux->AbortDemux(0));
                // Waits up to 60 s; it can only see the end after this callback has returned and
                // the library has left its loop.
                d->aborted = d->demux->AbortDemux(60000);
            });
            std::future<bool> answer = d->requested.get_future();
            if (answer.wait_for(std::chrono::minutes(1)) == std::future_status::ready)
                d->endedAtOnce = answer.get();
            else
                ADD_FAILURE() << "AbortDemux(0) from the other thread did not return within a minute";
        }
        d->bytes += static_cast<std::size_t>(size);
        // Zero asks for more data, so only the abort can end the delivery early.
        return 0;
    };
    EXPECT_TRUE(demux.DemuxStreamCallBack(0, send, &delivery)) << "an aborted delivery is no failure";
    // Joined before aborted is read, so the second request has returned by then.
    delivery.aborter.join();
    EXPECT_FALSE(delivery.endedAtOnce) << "a request that does not wait saw the running delivery as ended";
    EXPECT_TRUE(delivery.aborted);
    EXPECT_GT(delivery.bytes, 0u);
    // Fewer bytes than 30 clip lengths shows the delivery stopped early, while more than zero
    // shows it had started.
    EXPECT_LT(delivery.bytes, std::filesystem::file_size(Dir() + "stereo.aac") * 30);

    // The next delivery runs to the end again.
    ASSERT_TRUE(demux.DemuxStreamToFile(0, Out() + "long.aac"));
    // A complete delivery of the 41 repeats must pass 30 clip lengths, so the abort flag did not
    // stay set.
    EXPECT_GT(std::filesystem::file_size(Out() + "long.aac"), std::filesystem::file_size(Dir() + "stereo.aac") * 30);
}

TEST_F(Containers, DeliveryOfAMissingStreamFails)
{
    TQvDemux demux("libqv_demux_mp2.so", "libcv_demux_mp2.so");
    ASSERT_TRUE(demux.LoadQVDemuxLibrary(BinDir));
    ASSERT_TRUE(demux.LoadFile(Dir() + "multi.ts"));
    // Keeps the diagnostics that the three failing calls write inside a capture while they run.
    LogCapture log;
    // multi.ts has streams 0 to 2, so 7 is past the end and -1 is negative; the third call names a
    // valid stream but a folder that does not exist.
    EXPECT_FALSE(demux.DemuxStreamToFile(7, Out() + "none.aac"));
    EXPECT_FALSE(demux.DemuxStreamToFile(-1, Out() + "none.aac"));
    EXPECT_FALSE(demux.DemuxStreamToFile(1, Out() + "no-such-folder/x.aac"));
}

TEST_F(Containers, FirstESMediaTypeSeesOneAACStream)
{
    struct Case {
        const char* file;
        bool single;
        int32_t type;
    };
    // The result is true only for files with one stream, yet for multi-stream files the type of
    // the first stream is still reported, as clip.m2ts and multi.ts show.
    const Case cases[] = {
        {"clip.aac", true, 140}, {"clip.ts", true, 140}, {"latm.ts", true, 141},
        {"clip.m2ts", false, 3}, {"multi.ts", false, 3},
    };
    for (const auto& c : cases) {
        int32_t type = -1;
        EXPECT_EQ(GetFirstESMediaType(Dir() + c.file, type, BinDir), c.single) << c.file;
        EXPECT_EQ(type, c.type) << c.file;
    }
    LogCapture log;
    int32_t type = -1;
    EXPECT_FALSE(GetFirstESMediaType(Dir() + "junk.bin", type, BinDir));
    // clip.mp4 is a valid container, but not one the MPEG-2 library accepts.
    EXPECT_FALSE(GetFirstESMediaType(Dir() + "clip.mp4", type, BinDir)) << "the MPEG-2 library takes only its kind";
    EXPECT_TRUE(CheckMPEG2Libraries(BinDir));
}

TEST_F(Containers, EachLibraryAcceptsOnlyItsKind)
{
    // Each library is tried on every container; LoadFile must succeed exactly for the rows that
    // name that library, and never for junk or for a missing file.
    for (const auto& kind : QvDemuxLibraries) {
        TQvDemux demux(kind.QVDemuxLibraryName, kind.CVDemuxLibraryName);
        ASSERT_TRUE(demux.LoadQVDemuxLibrary(BinDir)) << kind.QVDemuxLibraryName;
        for (const auto& c : TestContainers)
            EXPECT_EQ(demux.LoadFile(Dir() + c.file), std::string(c.library) == kind.QVDemuxLibraryName)
                << kind.QVDemuxLibraryName << " " << c.file;
        EXPECT_FALSE(demux.LoadFile(Dir() + "junk.bin"));
        EXPECT_FALSE(demux.LoadFile(Dir() + "missing.ts"));
    }
}

// framescope-cli streams and extract on the same containers.
class ExtractCommand : public Containers {
protected:
    // When the base SetUp failed because the containers are missing, it returns at once, so that
    // the skip below cannot hide that failure.
    void SetUp() override
    {
        Containers::SetUp();
        if (HasFatalFailure())
            return;
        if (!FRAMESCOPE_WITH_CLI)
            GTEST_SKIP() << "framescope-cli is not among this build's components";
        ASSERT_TRUE(std::filesystem::exists(BinDir + "framescope-cli")) << "framescope-cli was not built";
    }
    // Runs the CLI with its errors merged into output; the result is the exit status, or -1 when
    // it did not exit normally, for example when it was killed by a signal.
    static int Cli(const std::string& args, std::string& output)
    {
        const std::string command = Quote(BinDir + "framescope-cli") + " " + args + " 2>&1";
        output.clear();
        std::FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Without --stream the first AAC stream, index 1, is extracted; the second run gets the next free
// name because multi_0000.aac already exists, and each run prints only the path it wrote.
TEST_F(ExtractCommand, FreeOutputNamesInTheFolder)
{
    TempFolder out;
    std::string output;
    const std::string args = "extract " + Quote(Dir() + "multi.ts") + " --folder " + Quote(out.Path());
    ASSERT_EQ(Cli(args, output), 0) << output;
    EXPECT_EQ(output, out.Path() + "multi_0000.aac\n");
    ASSERT_EQ(Cli(args + " --stream 2", output), 0) << output;
    EXPECT_EQ(output, out.Path() + "multi_0001.aac\n");
    EXPECT_TRUE(ReadAll(out.Path() + "multi_0000.aac") == Reference(Dir() + "multi.ts", 1));
    EXPECT_TRUE(ReadAll(out.Path() + "multi_0001.aac") == Reference(Dir() + "multi.ts", 2));
}

// Each case must end with exit status 1 and print the given phrase; the last one refuses to write
// over its own input.
TEST_F(ExtractCommand, ClearFailures)
{
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"extract " + Quote(Dir() + "clip.mxf"), "holds no AAC stream"},
        {"extract " + Quote(Dir() + "junk.bin"), "is no container"},
        {"extract " + Quote(Dir() + "nothing-here.ts"), "cannot find"},
        {"extract " + Quote(Dir() + "multi.ts") + " --stream 0", "MPEG-2 video, not AAC"},
        {"extract " + Quote(Dir() + "multi.ts") + " --stream 9", "has no stream 9"},
        {"streams " + Quote(Dir() + "junk.bin"), "is no container"},
        {"extract " + Quote(Dir() + "clip.ts") + " -o " + Quote(Dir() + "clip.ts"), "is the input file"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(Cli(c.args, output), 1) << c.args;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.args << ": " << output;
    }
}

TEST_F(ExtractCommand, StreamsAsJson)
{
    std::string output;
    ASSERT_EQ(Cli("streams --json " + Quote(Dir() + "clip.m2ts"), output), 0) << output;
    // The video stream's whole object is fixed, field order included, while only the tail of the
    // audio object is checked.
    EXPECT_NE(output.find("{\"index\":0,\"program_id\":1,\"stream_id\":4113,\"media_type\":3,\"name\":\"MPEG-2 video\","
                          "\"aac\":false}"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("\"media_type\":140,\"name\":\"AAC audio\",\"aac\":true}"), std::string::npos) << output;
}
