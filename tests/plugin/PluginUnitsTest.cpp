// The plug-in's parts linked directly: texts, report routing and persistence of the settings,
// the engine binding, and the waits that must give up.
#include "AACValidationThread.h"
#include "LogDebugMessage.h"
#include "Sonaris.h"
#include "Utf16Text.h"
#include "ValidationSettingList.h"
#include "ValidationTexts.h"
#include "qv_tessaly_class.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Mirrors the arguments of a report call, with the message as UTF-8. The defaulted == lets whole
// vectors of lines be compared.
struct Line {
    uint32_t Module;
    int32_t Type;
    std::string Message;
    int32_t Stream;
    bool operator==(const Line&) const = default;
};

// Reference counting is pinned at 1 and no interface is offered, so the sink can live on the stack
// and no Release from the code under test deletes it.
class Sink final : public IQuovaReport {
public:
    HRESULT QueryInterface(const GUID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Appends under the lock, like the shared sink. Tests clear or read lines directly only when
    // no run is active.
    HRESULT Report(uint32_t module, int32_t type, const char16_t* message, int32_t stream) override
    {
        std::lock_guard lock(lock_);
        lines.push_back({module, type, Utf16ToUtf8(message), stream});
        return S_OK;
    }
    std::mutex lock_;
    std::vector<Line> lines;
};

// Captures the diagnostic lines for the life of the object.
struct DiagnosticLines {
    std::mutex lock;
    std::vector<std::string> lines;
    DiagnosticLines()
    {
        // The hook captures this, so the object must outlive any logging. The destructor installs
        // an empty hook before the members go away.
        SetDebugLogHook([this](std::string_view line) {
            std::lock_guard guard(lock);
            lines.emplace_back(line);
        });
    }
    ~DiagnosticLines() { SetDebugLogHook({}); }
    bool Has(const std::string& text)
    {
        std::lock_guard guard(lock);
        // Matches a whole logged line exactly, not a substring.
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

// A private settings folder for this process.
struct SettingsFolder {
    std::string path;
    SettingsFolder()
    {
        char pattern[] = "/tmp/framescope-plugin-units-XXXXXX";
        // Environment and QSettings path are set before any settings object exists. setPath sends
        // the native user-scope store into this folder.
        path = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(path));
    }
    ~SettingsFolder() { fs::remove_all(path); }
};
SettingsFolder& Settings()
{
    static SettingsFolder folder;
    return folder;
}
// Forces the folder setup during static initialization, before any test.
[[maybe_unused]] const bool settingsReady = (Settings(), true);

QSettings Store()
{
    // Opens the user-scope store under the same organization and application names whose keys the
    // persistence test reads back after the module object writes them.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brelmont", "Quova");
}

void ClearStore()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Brelmont", "Quova");
    // sync after clear pushes the emptied store to disk before a new module object reads it.
    store.clear();
    store.sync();
}

// 3725.5 s is 1 h 2 min 5.5 s. 90061 s is 1 day 1 h 1 min 1 s, with the day count in parentheses.
// 31017599 is 358 days plus 86399 s, the largest value shown; 31017600 (359 days) and negatives
// give the placeholder.
TEST(ValidationTexts, FormatDurationText)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {3725.5, "01:02:05.50"},     {90061.0, "(1)01:01:01.00"}, {-1.0, "--:--:--:--"},
        {0.0, "00:00:00.00"},        {31017599.0, "(358)23:59:59.00"}, {31017600.0, "--:--:--:--"},
        // A fraction rounding up to a whole second carries into the minutes.
        {59.999, "00:01:00.00"},     {3599.996, "01:00:00.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDurationText(c.seconds), c.text) << c.seconds;
}

TEST(ValidationTexts, RemoveMultipleSpacesAndOffsets)
{
    // Runs of spaces collapse to one, and a single leading or trailing space is kept.
    EXPECT_EQ(RemoveMultipleSpaces("syncword        : 0x0FFF  (12 bits)"), "syncword : 0x0FFF (12 bits)");
    EXPECT_EQ(RemoveMultipleSpaces(" a b  "), " a b ");
    // Offsets are 16 upper-case hex digits, zero-padded: 4096 is 0x1000.
    EXPECT_EQ(FormatOffsetHex(4096), "0000000000001000");
    EXPECT_EQ(FormatOffsetHex(0x123456789ABCDEF0), "123456789ABCDEF0");
}

TEST(ValidationSettingList, ReportRouting)
{
    Sink sink;
    TValidationSettingList list;
    list.AddBuiltInSettings();
    // Reporting before a sink is set fails with E_FAIL, and a null sink is refused with
    // E_INVALIDARG.
    EXPECT_EQ(list.Report(0x80000, 1, "x", 101, -1), E_FAIL); // no sink yet
    EXPECT_EQ(list.SetQuovaReport(nullptr), E_INVALIDARG);
    ASSERT_EQ(list.SetQuovaReport(&sink), S_OK);
    // Disables 214 and makes 201 type 2, so the cases show a check's own setting overriding the
    // type the caller passed.
    list.GetValidationSettingFromID(214)->Enabled = false;
    list.GetValidationSettingFromID(201)->_Type = 2;

    // 201 sent as 3 arrives as 2. Disabled 214 is dropped. 101 sent as 3 arrives as 1, its
    // built-in type. Id 7, not a check, keeps the caller's type and is padded to "[007]". 1234
    // prints all four digits. The stream id passes through.
    const struct {
        int32_t type, id;
        const char* message;
        bool delivered;
        Line line;
    } cases[] = {
        {3, 201, "Corrupted Frame # 7", true, {0x80000, 2, "[201] Corrupted Frame # 7", 3}},
        {2, 214, "Junk : 5 bytes", false, {}},
        {3, 101, "Start", true, {0x80000, 1, "[101] Start", 3}},
        {2, 7, "not a check", true, {0x80000, 2, "[007] not a check", 3}},
        {1, 1234, "wide", true, {0x80000, 1, "[1234] wide", 3}},
    };
    for (const auto& c : cases) {
        sink.lines.clear();
        EXPECT_EQ(list.Report(0x80000, c.type, c.message, c.id, 3), S_OK) << c.id;
        if (c.delivered)
            EXPECT_EQ(sink.lines, std::vector<Line>{c.line}) << c.id;
        else
            EXPECT_TRUE(sink.lines.empty()) << c.id;
    }
}

TEST(ValidationSettingList, BuiltInChecks)
{
    TValidationSettingList list;
    list.AddBuiltInSettings();
    // 37 built-in checks, ordered from 101 to 516. Any index outside 0..36 gives null.
    ASSERT_EQ(list.GetValidationSettingsCount(), 37);
    EXPECT_EQ(list.GetValidationSetting(0)->ID, 101);
    EXPECT_EQ(list.GetValidationSetting(36)->ID, 516);
    EXPECT_EQ(list.GetValidationSetting(37), nullptr);
    EXPECT_EQ(list.GetValidationSetting(-1), nullptr);
    const TValidationSetting* found = list.GetValidationSettingFromID(506);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name, "Audio Parsed Frames Count Information");
    EXPECT_EQ(found->Description, "Audio Found Frames Count Information");
    // 209 starts as type 3 and may be changed, 401 may not, and 215 starts as information (1) but
    // may be changed.
    EXPECT_EQ(list.GetValidationSettingFromID(209)->_Type, 3);
    EXPECT_TRUE(list.GetValidationSettingFromID(209)->CanChangeType);
    EXPECT_FALSE(list.GetValidationSettingFromID(401)->CanChangeType);
    EXPECT_EQ(list.GetValidationSettingFromID(215)->_Type, 1); // tags are information
    EXPECT_TRUE(list.GetValidationSettingFromID(215)->CanChangeType);
    EXPECT_EQ(list.GetValidationSettingFromID(999), nullptr);
}

TEST(ValidationSettingList, PersistenceThroughTheModuleObject)
{
    // Starts from an empty store so the first object's writes can be seen.
    ClearStore();
    {
        // First start: the load writes what is missing.
        TSonaris* sonaris = new TSonaris();
        // The module object is reference-counted: AddRef here and Release below, after which
        // 101_Type first appears in the store.
        sonaris->AddRef();
        {
            QSettings store = Store();
            store.beginGroup(ValidationSettingsKey);
            EXPECT_EQ(store.value("201_Enabled").toInt(), 1);
            EXPECT_EQ(store.value("104_Type").toInt(), 3);
            EXPECT_TRUE(store.contains("101_Enabled"));
            EXPECT_FALSE(store.contains("101_Type"));
            store.endGroup();
            EXPECT_EQ(store.value("Modules/Sonaris/LOAD_FILE_TIMEOUT_MS").toInt(), 15000);
            EXPECT_EQ(store.value("Modules/Sonaris/STOP_TIMEOUT_MS").toInt(), 5000);
        }
        sonaris->Release();
        QSettings store = Store();
        // On the first load 101 has only an Enabled key. Its Type key shows up only after Release,
        // so the release stage writes the full settings back.
        EXPECT_EQ(store.value("Modules/Sonaris/ValidationSettings/101_Type").toInt(), 1);
    }
    {
        QSettings store = Store();
        store.beginGroup(ValidationSettingsKey);
        // Seeds a changed type for 104, a type for 101, a disabled 214 and a non-numeric Enabled
        // value for 213, then reads how a new object treats each.
        store.setValue("104_Type", 2);
        store.setValue("101_Type", 3);
        store.setValue("214_Enabled", 0);
        store.setValue("213_Enabled", "garbage");
        store.endGroup();
        store.setValue("Modules/Sonaris/PLAY_TIMEOUT_MS", 1234);
        store.sync();
    }
    Sink sink;
    TSonaris* sonaris = new TSonaris();
    sonaris->AddRef();
    ASSERT_EQ(sonaris->SetQuovaReport(&sink), S_OK);
    // The play timeout is read from the store on construction.
    EXPECT_EQ(sonaris->Settings().PLAY_TIMEOUT_MS, 1234);
    sonaris->Report(0x80000, 1, "Loading timeout.", 104);
    sonaris->Report(0x80000, 1, "Start", 101);
    sonaris->Report(0x80000, 2, "Junk", 214);
    sonaris->Report(0x80000, 2, "Junk at the end", 213);
    // 104 keeps the stored type 2, 101 stays type 1 despite the stored 3, 214 is dropped, and 213
    // is still delivered although its stored flag was garbage. The stream is -1 when reporting
    // through the module object.
    EXPECT_EQ(sink.lines, (std::vector<Line>{{0x80000, 2, "[104] Loading timeout.", -1},
                                             {0x80000, 1, "[101] Start", -1},
                                             {0x80000, 2, "[213] Junk at the end", -1}}));
    sonaris->Release();
    QSettings store = Store();
    store.beginGroup(ValidationSettingsKey);
    // After Release, 101 and 213 are written back with their effective values (1 and enabled),
    // while 104's type 2 and 214's disabled flag are kept.
    EXPECT_EQ(store.value("101_Type").toInt(), 1);
    EXPECT_EQ(store.value("104_Type").toInt(), 2);
    EXPECT_EQ(store.value("214_Enabled").toInt(), 0);
    EXPECT_EQ(store.value("213_Enabled").toInt(), 1);
    store.endGroup();
    ClearStore();
}

// Gives each test its own temporary folder, removed in TearDown.
class EngineFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/framescope-engine-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

TEST_F(EngineFolder, EngineWithoutDecoderIsNotLoaded)
{
    // The folder gets only the real engine library. The expected log line shows the binding then
    // refuses to bind with "modules not found".
    fs::copy_file(std::string(FRAMESCOPE_BIN_DIR) + "/libqv_tessaly.so", folder_ + "/libqv_tessaly.so");
    DiagnosticLines log;
    Tqv_tessaly_class binding;
    EXPECT_EQ(binding.InitializeLib(folder_), -1);
    EXPECT_FALSE(binding.IsBound());
    EXPECT_TRUE(log.Has("tsv: Error in Tqv_tessaly_class.InitializeLib - Validation modules not found."));
    int32_t count = 0;
    // An unbound binding's calls return -1 and log that the function is not initialized.
    EXPECT_EQ(binding.GetParsedFramesCount(count), -1);
    EXPECT_TRUE(log.Has("Error in Tqv_tessaly_class.GetParsedFramesCount - function not initialized."));
}

TEST_F(EngineFolder, EngineLackingAnExportIsUnboundAgain)
{
    // The eleven-export fake takes the engine's name. With an empty companion file present, the
    // logged failure is the missing export rather than missing modules.
    fs::copy_file(FAKE_ENGINE_ELEVEN, folder_ + "/libqv_tessaly.so");
    std::ofstream(folder_ + "/libcv_meliora.so") << "";
    DiagnosticLines log;
    Tqv_tessaly_class binding;
    EXPECT_EQ(binding.InitializeLib(folder_ + "/"), -1);
    EXPECT_FALSE(binding.IsBound());
    // A failed bind leaves no library name behind.
    EXPECT_TRUE(binding.ValidationLibName().empty());
    EXPECT_TRUE(log.Has("tsv: Error in Tqv_tessaly_class.InitializeLib - Cannot load SetValidationParameterState function."));
    EXPECT_EQ(binding.InitializeValidator(), -1);
}

TEST(EngineBinding, FolderWithOrWithoutSeparatorBindsTheSameLibrary)
{
    const std::string bin = FRAMESCOPE_BIN_DIR;
    Tqv_tessaly_class a, b;
    ASSERT_EQ(a.InitializeLib(bin), 0);
    ASSERT_EQ(b.InitializeLib(bin + "/"), 0);
    EXPECT_EQ(a.ValidationLibName(), b.ValidationLibName());
    // With or without a trailing separator, the folder resolves to the same library path.
    EXPECT_EQ(a.ValidationLibName(), bin + "/libqv_tessaly.so");
    EXPECT_EQ(a.UninitializeLib(), 0);
    EXPECT_FALSE(a.IsBound());
}

TEST_F(EngineFolder, LoadFileWithoutEngineFailsAtOnce)
{
    // The demultiplexers are there, the engine is not.
    for (const auto& entry : fs::directory_iterator(FRAMESCOPE_BIN_DIR))
        if (entry.path().filename().string().find("demux") != std::string::npos)
            fs::create_symlink(entry.path(), folder_ + "/" + entry.path().filename().string());
    // The previous value is put back right after construction, so only the constructor sees the
    // folder. A value that was unset is restored as an empty string.
    const std::string previous = std::getenv("FRAMESCOPE_BIN_DIR") ? std::getenv("FRAMESCOPE_BIN_DIR") : "";
    setenv("FRAMESCOPE_BIN_DIR", folder_.c_str(), 1);
    TSonaris* sonaris = new TSonaris();
    sonaris->AddRef();
    setenv("FRAMESCOPE_BIN_DIR", previous.c_str(), 1);

    Sink sink;
    ASSERT_EQ(sonaris->SetQuovaReport(&sink), S_OK);
    DiagnosticLines log;
    const std::u16string file = Utf8ToUtf16(std::string(FRAMESCOPE_FIXTURES) + "/plugin/lc_rate_8000_stereo.aac");
    EXPECT_EQ(sonaris->LoadFile(file.c_str()), E_FAIL);
    // At once: the answer comes from the missing engine, not from the load's wait on the worker
    // running out (which would log its time-out and report line 104).
    EXPECT_TRUE(log.Has("tsv: Error in TSonaris.LoadFile call..."));
    EXPECT_FALSE(log.Has("tsv: Error in TSonaris.LoadFile - timeout."));
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].Message.rfind("[101] Start validation at ", 0), 0u);
    EXPECT_EQ(sink.lines[1].Message.rfind("[102] Loading File: ", 0), 0u);
    sonaris->Release();
}

TEST(AACValidationThread, RequestsToAnEndedWorkerAreRefused)
{
    TAACValidationThread worker(FRAMESCOPE_BIN_DIR);
    // After Terminate the worker refuses requests with E_FAIL, and its status reads 0.
    worker.Terminate();
    EXPECT_TRUE(worker.Terminated());
    DiagnosticLines log;
    EXPECT_EQ(worker.Play(), E_FAIL);
    EXPECT_EQ(worker.LoadFile("x.aac"), E_FAIL);
    EXPECT_TRUE(log.Has("tsv: Error in TAACValidationThread.Play - validation thread has ended."));
    int32_t status = -1;
    worker.GetVGThreadStatus(status);
    EXPECT_EQ(status, 0);
}

TEST(AACValidationThread, WorkerRefusesNullSinkAndList)
{
    TAACValidationThread worker(FRAMESCOPE_BIN_DIR);
    DiagnosticLines log;
    // Null sink and null list are refused with E_INVALIDARG. Reporting without a sink fails with
    // E_FAIL.
    EXPECT_EQ(worker.SetQuovaReport(nullptr), E_INVALIDARG);
    EXPECT_TRUE(log.Has("tsv: Error in TAACValidationThread.SetQuovaReport - invalid argument."));
    EXPECT_EQ(worker.SetValidationSettingList(nullptr), E_INVALIDARG);
    EXPECT_EQ(worker.ReportFunction(0x80000, 1, "x", 101, -1), E_FAIL);
}

} // namespace
