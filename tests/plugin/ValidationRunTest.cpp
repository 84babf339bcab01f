// Whole validation runs through the built module: the lines of an elementary-stream run, a
// container run, a stop during a run, and time-outs counted in milliseconds.
#include "PluginTestSupport.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sys/wait.h>

using namespace plugin_test;

namespace {

// Every expected line carries this value as its module field; Info, Warning and Error are the
// report types the lines are compared with.
constexpr uint32_t Sonaris = 0x80000;
constexpr int32_t Info = 1, Warning = 2, Error = 3;

// Two decimals, rounded by printf: 3.0418 gives "3.04".
std::string Hundredths(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The statistics lines, computed here from the frame sizes.
std::vector<Line> StatisticsLines(const std::string& file, int32_t stream)
{
    // FrameSizes fills frequency through its reference argument. At least one frame is needed: the
    // average divides by the frame count, and min_element and max_element return end on an empty
    // vector.
    int32_t frequency = 0;
    const std::vector<int32_t> sizes = FrameSizes(file, frequency);
    int64_t total = 0;
    for (int32_t s : sizes)
        total += s;
    const int32_t average = int32_t(std::nearbyint(double(total) / double(sizes.size())));
    const int32_t minimum = *std::min_element(sizes.begin(), sizes.end());
    const int32_t maximum = *std::max_element(sizes.begin(), sizes.end());
    // Each AAC frame holds 1024 samples, so a frame of size bytes lasts 1024/frequency seconds.
    // Bitrate = size*8*frequency/1024 bits per second, divided by 1000 and rounded. For example,
    // 278 bytes at 44100 Hz gives 95.78, printed as "96 kbps".
    const auto kbps = [&](int32_t size) {
        return std::to_string(int64_t(std::nearbyint(size * 8.0 * frequency / 1024.0 / 1000.0))) + " kbps";
    };
    // Duration is frames*1024/frequency. For example, 131 frames at 44100 Hz give 3.0418 s, which
    // is 304 hundredths.
    const double seconds = double(sizes.size()) * 1024.0 / frequency;
    const int64_t hundredths = int64_t(std::nearbyint(seconds * 100.0));
    char clock[32];
    // The clock is split from hundredths: 304 gives 00:00:03.04. The %.2lld precision pads each
    // part to two digits with zeros, and hours are not wrapped.
    std::snprintf(clock, sizeof clock, "%.2lld:%.2lld:%.2lld.%.2lld", static_cast<long long>(hundredths / 360000),
                  static_cast<long long>(hundredths / 6000 % 60), static_cast<long long>(hundredths / 100 % 60),
                  static_cast<long long>(hundredths % 100));
    return {
        {Sonaris, Info, "[509] Average bitrate: " + kbps(average), stream},
        {Sonaris, Info, "[510] Minimum bitrate: " + kbps(minimum), stream},
        {Sonaris, Info, "[511] Maximum bitrate: " + kbps(maximum), stream},
        {Sonaris, Info, "[512] Average framesize: " + std::to_string(average) + " bytes", stream},
        {Sonaris, Info, "[513] Minimum framesize: " + std::to_string(minimum) + " bytes", stream},
        {Sonaris, Info, "[514] Maximum framesize: " + std::to_string(maximum) + " bytes", stream},
        {Sonaris, Info, "[515] Stream duration: " + Hundredths(seconds) + " seconds [" + clock + "]", stream},
    };
}

// Passes every line on to Lines, and holds the worker at the run's first line ([401]) until
// resumed: what the test does meanwhile happens while the run is known to be under way.
class HeldRun final : public IQuovaReport {
public:
    // The sink is held by reference and must outlive this object; the fixture declares sink_
    // before held_ for that reason.
    explicit HeldRun(CapturingSink& lines) : lines_(lines) {}
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IQuovaReport) {
            *object = static_cast<IQuovaReport*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The reference counts are constant and nothing is freed, because the fixture owns this object
    // as a member and the module's references must not end its life.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Every line is forwarded first, so the [401] line is already captured when the worker stops
    // here. Only the first [401] holds the run; any later one returns at once because held_ stays
    // true.
    HRESULT Report(uint32_t module, int32_t reportType, const char16_t* reportMessage, int32_t streamID) override
    {
        const HRESULT result = lines_.Report(module, reportType, reportMessage, streamID);
        // rfind with position 0 is a starts-with test.
        if (Utf16ToUtf8(reportMessage).rfind("[401] ", 0) != 0)
            return result;
        std::unique_lock lock(lock_);
        if (held_)
            return result;
        // held_ is set under the lock before notify_all, so a WaitUntilHeld that is already
        // waiting or about to wait sees it.
        held_ = true;
        changed_.notify_all();
        // Longer than the test's own waits, which resume the run when they give up.
        if (!changed_.wait_for(lock, std::chrono::minutes(2), [this] { return resumed_; }))
            ADD_FAILURE() << "the run was held at its first line for two minutes and never resumed";
        return result;
    }
    // False when the run's first line did not come within a minute.
    bool WaitUntilHeld()
    {
        std::unique_lock lock(lock_);
        // The predicate guards against spurious wake-ups. It is true at once if the run was held
        // before this call, and it returns held_ as it stands when the minute is up.
        return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return held_; });
    }
    void Resume()
    {
        {
            // resumed_ is never cleared. A Resume that comes before the hold, or one without any
            // hold, lets the run go on without stopping; TearDown relies on this and always calls
            // it.
            std::lock_guard lock(lock_);
            resumed_ = true;
        }
        changed_.notify_all();
    }

private:
    CapturingSink& lines_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool resumed_ = false;
};

// Empty when FFmpeg made what Arguments ask for; else its exit status and what it said.
std::string Ffmpeg(const std::string& arguments)
{
    // With -nostdin ffmpeg never reads the test's input, and -y overwrites an output left by an
    // earlier run. 2>&1 sends the error text into the pipe so it can be returned.
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "ffmpeg could not be started";
    std::string said;
    char buffer[512];
    // The output is read until end of file, so pclose is called only after ffmpeg has finished
    // writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        said.append(buffer, n);
    // pclose returns a wait status. WIFEXITED separates a normal exit, which is reported with its
    // code, from an end by signal, which is reported with the raw status.
    const int status = ::pclose(pipe);
    if (status == 0)
        return {};
    const std::string how = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                              : "wait status " + std::to_string(status);
    return how + ": " + said;
}

// The module reads its time-outs when it is created.
void SetTimeout(const char* name, int milliseconds)
{
    // sync writes the value out before the next Create, because the control reads its time-outs
    // only when it is created.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Brelmont", "Quova");
    settings.setValue(QString("Modules/Sonaris/") + name, milliseconds);
    settings.sync();
}

class ValidationRunTest : public ::testing::Test {
protected:
    // Every test starts with a control that reports to sink_. Tests that need the hold release it
    // and call Create(&held_) instead.
    void SetUp() override { Create(); }
    void TearDown() override
    {
        // Resume comes before Release, so a worker that is still held in HeldRun::Report is let go
        // rather than waiting out its two minutes.
        held_.Resume();
        if (control_)
            control_->Release();
    }
    void Create() { Create(&sink_); }
    // The report sink is set through IQuovaReportSet, obtained by QueryInterface. That interface
    // is released at once, and control_ keeps its own reference until TearDown or the test
    // releases it.
    void Create(IQuovaReport* sink)
    {
        control_ = module_.NewControl();
        ASSERT_NE(control_, nullptr);
        IQuovaReportSet* reportSet = nullptr;
        ASSERT_EQ(control_->QueryInterface(IID_IQuovaReportSet, reinterpret_cast<void**>(&reportSet)), S_OK);
        ASSERT_EQ(reportSet->SetQuovaReport(sink), S_OK);
        reportSet->Release();
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        for (const Line& line : sink_.Lines())
            out.push_back(line.Message);
        return out;
    }
    // HasLine is true when any captured message starts with the prefix.
    bool HasLine(const std::string& prefix)
    {
        const auto lines = Messages();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    }

    // Members are destroyed in reverse order, so module_ outlives the control that TearDown
    // releases.
    LoadedModule module_;
    CapturingSink sink_;
    HeldRun held_{sink_};
    IQuovaControl* control_ = nullptr;
};

// A stream of about 8 MiB: the fixture repeated; long enough that a run takes a while.
std::string LongStream()
{
    const std::string path = TempDir() + "/long.aac";
    // The stream is built once per temp directory and reused afterwards. The copy count is integer
    // division: a 20,000-byte fixture gives 8388608/20000 = 419 copies.
    if (!std::filesystem::exists(path)) {
        std::ifstream in(Fixture("lc_rate_8000_stereo.aac"), std::ios::binary);
        const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 8 * 1048576 / int(data.size()); ++i)
            out << data;
    }
    return path;
}

TEST_F(ValidationRunTest, ElementaryStreamRunGivesEveryLine)
{
    const std::string file = Fixture("junk_between.aac");
    const RunResult r = RunValidation(control_, file);
    ASSERT_EQ(r.load, S_OK);
    EXPECT_EQ(r.play, S_OK);
    EXPECT_EQ(r.stop, S_OK);
    EXPECT_EQ(r.unload, S_OK);

    // Lines from an elementary stream carry -1 as their stream, meaning the whole file.
    const int32_t whole = -1;
    // The order is exact. The [101] start and [108] finish lines carry the clock time, are left
    // out of TimelessLines, and are checked by prefix at the end.
    std::vector<Line> expected = {
        {Sonaris, Info, "[102] Loading File: " + file, whole},
        {Sonaris, Info, "[401] Audio Profile : Low Complexity profile (LC)", whole},
        {Sonaris, Info, "[402] Audio Frequency : 44100Hz", whole},
        {Sonaris, Info, "[403] Audio Channels Configuration : 2 - LF RF", whole},
    };
    // The field lines describe the first frame only, each under the "[516] ADTS: " prefix.
    for (const char* field :
         {"adts_frame()", "adts_fixed_header()", "syncword : 0x0FFF (12 bits)", "ID : 0 (1 bit)",
          "layer : 0 (2 bits)", "protection_absent : 1 (1 bit)",
          "profile : 1 [Low Complexity profile (LC)] (2 bits)", "sampling_frequency_index : 4 [44100 Hz] (4 bits)",
          "private_bit : 0 (1 bit)", "channel_configuration : 2 [2 - LF RF] (3 bits)", "original/copy : 0 (1 bit)",
          "home : 0 (1 bit)", "adts_variable_header()", "copyright_identification_bit : 0 (1 bit)",
          "copyright_identification_start : 0 (1 bit)", "frame_length : 278 (13 bits)",
          "adts_buffer_fullness : 2047 (11 bits)", "number_of_raw_data_blocks_in_frame : 0 (2 bits)",
          "adts_error_check()", "raw_data_block()"})
        expected.push_back({Sonaris, Info, std::string("[516] ADTS: ") + field, whole});
    // The junk warnings come in frame order and are followed by the counts: 131 frames parsed and
    // decoded, none corrupted.
    const std::vector<Line> events = {
        {Sonaris, Warning, "[214] Junk : 37 bytes in Frame # 10 at Offset 0x0000000000000A86", whole},
        {Sonaris, Warning, "[214] Junk : 211 bytes in Frame # 40 at Offset 0x0000000000002C98", whole},
        {Sonaris, Warning, "[214] Junk : 5 bytes in Frame # 100 at Offset 0x0000000000007002", whole},
        {Sonaris, Info, "[506] Audio Parsed Frames Count : 131", whole},
        {Sonaris, Info, "[501] Audio Decoded Frames Count : 131", whole},
        {Sonaris, Info, "[502] Audio Corrupted Frames Count : 0", whole},
        {Sonaris, Info, "[507] Audio Total Frames With Errors Count : 0", whole},
    };
    expected.insert(expected.end(), events.begin(), events.end());
    // The statistics are computed from the file's own frame sizes, so the expectation follows the
    // fixture.
    const std::vector<Line> statistics = StatisticsLines(file, whole);
    expected.insert(expected.end(), statistics.begin(), statistics.end());
    expected.push_back({Sonaris, Info, "[103] Unloading File.", whole});
    EXPECT_EQ(sink_.TimelessLines(), expected);

    const std::vector<Line> all = sink_.Lines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front().Message.rfind("[101] Start validation at ", 0), 0u) << all.front().Message;
    EXPECT_EQ(all.back().Message.rfind("[108] Finish validation at ", 0), 0u) << all.back().Message;
}

TEST_F(ValidationRunTest, FrameWithChannelConfigurationZero)
{
    ASSERT_EQ(RunValidation(control_, Fixture("chcfg0_frame.aac")).load, S_OK);
    const std::vector<Line> lines = sink_.Lines();
    const Line invalid{Sonaris, Error, "[209] Invalid Audio Channels : 0 at Frame # 30 at Offset 0x0000000000002066", -1};
    // Configuration 0 has an empty name.
    const Line change{Sonaris, Warning, "[210] Changing Audio Channels :  at Frame # 30 at Offset 0x0000000000002066",
                      -1};
    // Both lines name the same frame and offset. find only checks that they are present, not their
    // order.
    EXPECT_NE(std::find(lines.begin(), lines.end(), invalid), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), change), lines.end());
    // An invalid channel configuration is reported but does not count the frame as corrupted.
    EXPECT_TRUE(HasLine("[502] Audio Corrupted Frames Count : 0"));
}

TEST_F(ValidationRunTest, ContainerWithTwoAacStreams)
{
    const std::string ts = TempDir() + "/two_aac.ts";
    // -map 0 -map 1 keeps both inputs as separate streams, and -c copy avoids re-encoding, so the
    // stream's frames match the fixtures.
    const std::string failure = Ffmpeg("-i '" + Fixture("lc_rate_8000_stereo.aac") + "' -i '" +
                                       Fixture("he_v1_mono_32k_24k.aac") + "' -map 0 -map 1 -c copy -f mpegts '" +
                                       ts + "'");
    ASSERT_TRUE(failure.empty()) << "ffmpeg could not make the transport stream: " << failure;
    const RunResult r = RunValidation(control_, ts);
    ASSERT_EQ(r.load, S_OK);
    EXPECT_EQ(r.unload, S_OK);

    const std::vector<Line> lines = sink_.Lines();
    // streamOf collects the stream field of each line starting with the prefix, in report order.
    const auto streamOf = [&](const std::string& prefix) {
        std::vector<int32_t> ids;
        for (const Line& line : lines)
            if (line.Message.rfind(prefix, 0) == 0)
                ids.push_back(line.Stream);
        return ids;
    };
    // There must be exactly two identifiers; index 0 and index 1 must each appear once, under the
    // first and second identifier in that order.
    const std::vector<int32_t> firstIDs = streamOf("[505] AAC Stream ID to Validate : ");
    ASSERT_EQ(firstIDs.size(), 2u);
    EXPECT_EQ(streamOf("[503] AAC Stream Index to Validate : 0"), std::vector<int32_t>{firstIDs[0]});
    EXPECT_EQ(streamOf("[503] AAC Stream Index to Validate : 1"), std::vector<int32_t>{firstIDs[1]});
    // First-frame information carries the stream index; the summary the stream identifier.
    EXPECT_EQ(streamOf("[402] Audio Frequency : "), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(streamOf("[502] Audio Corrupted Frames Count : 0"), firstIDs);
    EXPECT_EQ(streamOf("[506] Audio Parsed Frames Count : "), firstIDs);
    // Field lines and statistics for the first AAC stream only, computed from its own frames.
    EXPECT_EQ(streamOf("[516] ADTS: adts_frame()"), std::vector<int32_t>{0});
    // The messages start with a bracketed three-digit code, so the string range ["[509]", "[516]")
    // selects exactly the [509] to [515] statistics lines.
    std::vector<Line> statistics;
    for (const Line& line : lines)
        if (line.Message >= "[509]" && line.Message < "[516]")
            statistics.push_back(line);
    EXPECT_EQ(statistics, StatisticsLines(Fixture("lc_rate_8000_stereo.aac"), firstIDs[0]));
    EXPECT_TRUE(HasLine("[402] Audio Frequency : 8000Hz"));
    EXPECT_TRUE(HasLine("[402] Audio Frequency : 16000Hz"));
}

TEST_F(ValidationRunTest, StopDuringARunStillGivesSummaryAndWholeFileStatistics)
{
    // A stop is seen after the chunk being decoded; instrumented builds decode slowly.
    control_->Release();
    control_ = nullptr;
    // 120000 ms is two minutes. The value is set before Create because the control reads it only
    // when it is created.
    SetTimeout("STOP_TIMEOUT_MS", 120000);
    Create(&held_);
    const std::string file = LongStream();
    ASSERT_EQ(control_->LoadFile(Utf8ToUtf16(file).c_str()), S_OK);
    ASSERT_EQ(control_->Play(), S_OK);
    // Held at its first line, the run has all but its first chunk before it; it is resumed by this
    // thread, which asks for the stop next, while the worker has yet to be woken.
    ASSERT_TRUE(held_.WaitUntilHeld()) << "the run's first line did not come within a minute";
    held_.Resume();
    EXPECT_EQ(control_->Stop(), S_OK);
    double progress = 0.0;
    // A progress below 100 shows that the stop took effect before the end of the file. The return
    // code is not checked.
    control_->GetProgress(&progress);
    EXPECT_LT(progress, 100.0) << "the run was not stopped before its end";
    EXPECT_EQ(control_->UnloadFile(), S_OK);

    // The summary counts must still be reported after a stop.
    for (const char* id : {"[506] ", "[501] ", "[502] ", "[507] "})
        EXPECT_TRUE(HasLine(id)) << id;
    std::vector<Line> statistics;
    for (const Line& line : sink_.Lines())
        if (line.Message >= "[509]" && line.Message < "[516]")
            statistics.push_back(line);
    // The statistics must match those computed from every frame in the file, not only from the
    // frames decoded before the stop.
    EXPECT_EQ(statistics, StatisticsLines(file, -1));
    control_->Release();
    control_ = nullptr;
    // The value is set back to 5000 ms so that later controls in the same user settings do not use
    // the two-minute stop. This is skipped if an ASSERT above ended the test.
    SetTimeout("STOP_TIMEOUT_MS", 5000);
}

TEST_F(ValidationRunTest, TimeOutsAreMilliseconds)
{
    control_->Release();
    control_ = nullptr;
    // 100 ms, set before Create so the new control reads it.
    SetTimeout("UNLOAD_FILE_TIMEOUT_MS", 100);
    Create(&held_);
    // The worker takes the unload up only when the run has ended, and the run is held: the unload
    // must give up after its 100 ms. Taken as seconds, it would still wait after a minute.
    ASSERT_EQ(control_->LoadFile(Utf8ToUtf16(LongStream()).c_str()), S_OK);
    ASSERT_EQ(control_->Play(), S_OK);
    ASSERT_TRUE(held_.WaitUntilHeld()) << "the run's first line did not come within a minute";
    // The unload blocks until its time-out, so it runs on another thread while this thread keeps
    // hold of the run.
    auto unload = std::async(std::launch::async, [this] { return control_->UnloadFile(); });
    const bool gaveUp = unload.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    // The lines are taken while the run is still held, so no later run line follows the timeout
    // line. The last two lines must be [103] and then [105].
    const std::vector<Line> lines = sink_.Lines(); // before the run goes on
    held_.Resume();
    EXPECT_TRUE(gaveUp) << "the unload still waited for the held run after a minute";
    // A timed-out unload returns E_FAIL.
    EXPECT_EQ(unload.get(), E_FAIL);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], (Line{Sonaris, Info, "[103] Unloading File.", -1}));
    EXPECT_EQ(lines.back(), (Line{Sonaris, Error, "[105] Unloading timeout.", -1}));

    control_->Release(); // ends the run and its thread without waiting for the whole file
    control_ = nullptr;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Brelmont", "Quova");
    // Reading the setting back shows it is stored as the integer 100 in milliseconds. It is then
    // set to 15000 for later tests.
    EXPECT_EQ(settings.value("Modules/Sonaris/UNLOAD_FILE_TIMEOUT_MS").toInt(), 100);
    SetTimeout("UNLOAD_FILE_TIMEOUT_MS", 15000);
}

} // namespace
