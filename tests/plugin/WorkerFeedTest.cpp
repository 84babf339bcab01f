// The worker against a recording engine: how a file is cut into chunks, and the line of every
// kind of report entry.
#include "RunEnd.h"
#include "Sonaris.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Records every report as one text line. The lock guards lines against Report calls that overlap
// one another.
class Sink final : public IQuovaReport {
public:
    // Refuses every interface and clears the out pointer, so a caller never reads a stale value.
    HRESULT QueryInterface(const GUID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release return 1 and never delete. The sink is a fixture member, so its lifetime
    // is the fixture's and not the reference count's.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Report(uint32_t, int32_t type, const char16_t* message, int32_t stream) override
    {
        std::lock_guard lock(lock_);
        // The line is "type stream text". For example, a type 1 report on stream -1 whose text is
        // "[401] ..." becomes "1 -1 [401] ...", the form that EveryEntryKindHasItsLine compares
        // against.
        lines.push_back(std::to_string(type) + " " + std::to_string(stream) + " " + Utf16ToUtf8(message));
        return S_OK;
    }
    std::mutex lock_;
    std::vector<std::string> lines;
};

// Each test gets its own temporary folder. The folder holds a copy of the recording engine, an
// empty file under a second library name and links to the demux binaries. TSonaris is created
// while FRAMESCOPE_BIN_DIR names that folder.
class WorkerFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // and not a string literal; folder_ then holds the created path.
        char pattern[] = "/tmp/framescope-feed-XXXXXX";
        folder_ = mkdtemp(pattern);
        // Config reads and writes go inside the folder, which TearDown removes.
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        // The recording engine is copied under the engine library's file name.
        fs::copy_file(FAKE_ENGINE_RECORDER, folder_ + "/libqv_tessaly.so");
        std::ofstream(folder_ + "/libcv_meliora.so") << "";
        // Links only the entries whose file name contains "demux".
        for (const auto& entry : fs::directory_iterator(FRAMESCOPE_BIN_DIR))
            if (entry.path().filename().string().find("demux") != std::string::npos)
                fs::create_symlink(entry.path(), folder_ + "/" + entry.path().filename().string());
        // The recording engine logs here, and Run reads this log back as the list of engine calls.
        setenv("FAKE_ENGINE_LOG", (folder_ + "/feed.log").c_str(), 1);
        // When the variable was unset, an empty string is restored in its place rather than
        // leaving it unset.
        const std::string previous = std::getenv("FRAMESCOPE_BIN_DIR") ? std::getenv("FRAMESCOPE_BIN_DIR") : "";
        setenv("FRAMESCOPE_BIN_DIR", folder_.c_str(), 1);
        // The variable names the temporary folder only while TSonaris is constructed and given its
        // reference. It is restored right after.
        sonaris_ = new TSonaris();
        sonaris_->AddRef();
        setenv("FRAMESCOPE_BIN_DIR", previous.c_str(), 1);
        ASSERT_EQ(sonaris_->SetQuovaReport(&sink_), S_OK);
    }
    void TearDown() override
    {
        // Drops the reference taken in SetUp before the folder it used is deleted.
        sonaris_->Release();
        fs::remove_all(folder_);
    }

    // An ADTS file of exactly Size bytes: the fixture repeated and cut.
    std::string StreamOfSize(int64_t Size)
    {
        std::ifstream in(std::string(FRAMESCOPE_FIXTURES) + "/plugin/lc_rate_8000_stereo.aac", std::ios::binary);
        const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string out;
        // Appends whole copies of the fixture until the size is reached or passed. resize then
        // cuts the surplus, so the last copy may end in the middle of a frame.
        while (int64_t(out.size()) < Size)
            out += data;
        out.resize(std::size_t(Size));
        // The size is in the file name, so each case writes its own file.
        const std::string path = folder_ + "/stream_" + std::to_string(Size) + ".aac";
        std::ofstream(path, std::ios::binary) << out;
        return path;
    }

    // Runs one full load, play, wait, stop and unload cycle, and returns the engine calls logged
    // during it.
    std::vector<std::string> Run(const std::string& file)
    {
        // The old log is removed first, so only this run's calls are returned.
        fs::remove(folder_ + "/feed.log");
        EXPECT_EQ(sonaris_->LoadFile(Utf8ToUtf16(file).c_str()), S_OK);
        EXPECT_EQ(sonaris_->Play(), S_OK);
        // Waits up to 60 seconds for the run to end before stopping.
        plugin_test::WaitForRunEnd(sonaris_, file, std::chrono::seconds(60));
        EXPECT_EQ(sonaris_->Stop(), S_OK);
        EXPECT_EQ(sonaris_->UnloadFile(), S_OK);
        std::ifstream log(folder_ + "/feed.log");
        std::vector<std::string> calls;
        for (std::string line; std::getline(log, line);)
            calls.push_back(line);
        return calls;
    }

    std::string folder_;
    Sink sink_;
    TSonaris* sonaris_ = nullptr;
};

// Each expected string is one engine call: data flag, chunk size and end-of-stream flag. Chunks
// are 1048576 bytes, and the end flag rides on the last chunk. For example, 3*1048576+1 gives
// three full chunks and then one of 1 byte. An exact 2*1048576 ends on its second full chunk, with
// no empty chunk after it.
TEST_F(WorkerFeed, ChunksEndWhereTheFileEnds)
{
    const struct {
        int64_t size;
        std::vector<std::string> calls; // data present, size, end of stream (-1 = true)
    } cases[] = {
        {3 * 1048576 + 1, {"1 1048576 0", "1 1048576 0", "1 1048576 0", "1 1 -1"}},
        {2 * 1048576, {"1 1048576 0", "1 1048576 -1"}},
        {5000, {"1 5000 -1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(StreamOfSize(c.size)), c.calls) << c.size;
}

TEST_F(WorkerFeed, EveryEntryKindHasItsLine)
{
    Run(StreamOfSize(5000));
    std::vector<std::string> lines;
    // Without the timed lines, the field lines and the statistics.
    for (const std::string& line : sink_.lines) {
        // Reads the three characters after the first '[': "[401]" gives 401.
        const int id = std::stoi(line.substr(line.find('[') + 1, 3));
        // Drops ids 101, 102, 108, 516 and 509 to 515, so only lines with fixed text remain.
        if (id != 101 && id != 102 && id != 108 && id != 516 && (id < 509 || id > 515))
            lines.push_back(line);
    }
    // The leading number is the report type and the second is the stream. The list is in the order
    // the reports arrive.
    const std::vector<std::string> expected = {
        "1 -1 [401] Audio Profile : Low Complexity profile (LC)",
        "1 -1 [402] Audio Frequency : 48000Hz",
        "1 -1 [403] Audio Channels Configuration : ",
        "3 -1 [201] Corrupted Frame # 3 at Offset 0x0000000000000800 : Reserved code book",
        "2 -1 [204] Changed Protection Bit : 1 at Frame # 4 at Offset 0x0000000000001000",
        "2 -1 [206] Changing Audio Profile : Main Profile at Frame # 5 at Offset 0x0000000000002000",
        "2 -1 [208] Changing Audio Frequency : 32000Hz at Frame # 6 at Offset 0x0000000000002328",
        "3 -1 [209] Invalid Audio Channels : 0 at Frame # 7 at Offset 0x000000000000238C",
        "2 -1 [210] Changing Audio Channels : 5+1 - CF LF RF LS RS BF at Frame # 8 at Offset 0x00000000000023F0",
        "2 -1 [211] Changed Copyright Bit : 1 at Frame # 9 at Offset 0x0000000000002454",
        "2 -1 [212] Changed Home Bit : 0 at Frame # 10 at Offset 0x00000000000024B8",
        "2 -1 [213] Junk At The End Of File : 77 bytes",
        "2 -1 [214] Junk : 5 bytes in Frame # 12 at Offset 0x0000000000001234",
        // The decoded count's query fails, so its line is left out.
        "1 -1 [506] Audio Parsed Frames Count : 10",
        "1 -1 [502] Audio Corrupted Frames Count : 1",
        "1 -1 [507] Audio Total Frames With Errors Count : 4",
        "1 -1 [103] Unloading File.",
    };
    // A whole-vector comparison checks both the order and that no extra line arrived.
    EXPECT_EQ(lines, expected);
}

} // namespace
