// The validation window offscreen: a scripted module for the run's states and the saving, and
// one run of the real Sonaris.qvl over a fixture.
#include "FileUtils.h"
#include "MediaValidationForm.h"
#include "ReportListModel.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Creates one QApplication for the whole process on the first call and never deletes it. argc and
// argv are static because QApplication keeps references to them for its lifetime.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_validation_window";
    static char* argv[] = {name, nullptr};
    // Must be set before the QApplication exists, because the platform plugin is chosen at
    // construction. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The scripted module, loaded once for the test process; the window's loads share it.
struct FakeModuleLibrary {
    FakeModuleLibrary()
    {
        // RTLD_NOW resolves every symbol at load time. If dlopen fails, Script stays null, and
        // SetUp's assertion prints dlerror.
        handle = ::dlopen(FAKE_VALIDATION_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            Script = reinterpret_cast<void (*)(const char*, double, int)>(::dlsym(handle, "FakeModuleScript"));
            Calls = reinterpret_cast<int (*)(int)>(::dlsym(handle, "FakeModuleCalls"));
        }
    }
    void* handle = nullptr;
    void (*Script)(const char*, double, int) = nullptr;
    int (*Calls)(int) = nullptr;
};

// A function-local static: loaded on first use and never closed.
FakeModuleLibrary& Fake()
{
    static FakeModuleLibrary library;
    return library;
}

// The values 0 to 3 match the order FakeModuleCalls expects.
enum { Loads, Stops, Unloads, Configures };

// The enabled state of the five buttons. The defaulted == compares every field.
struct Buttons {
    bool Start, Stop, Save, Settings, Close;
    bool operator==(const Buttons&) const = default;
};
// Save is enabled only in AfterRun. Every button other than Stop is disabled while running.
constexpr Buttons Idle{true, false, false, true, true};
constexpr Buttons Running{false, true, false, false, false};
constexpr Buttons AfterRun{true, false, true, true, true};

// Lets gtest print a Buttons value when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Buttons& b)
{
    return out << "start " << b.Start << " stop " << b.Stop << " save " << b.Save << " settings " << b.Settings
               << " close " << b.Close;
}

class MediaValidationFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_NE(Fake().Script, nullptr) << ::dlerror();
        // The module folder holds the scripted module only, linked so the window loads the
        // instance the test scripts.
        std::filesystem::create_symlink(FAKE_VALIDATION_MODULE, dir.Path("Fake.qvl"));
        // The fake module ignores the file's content; only the file's presence is checked.
        WriteFileBytes(dir.Path("stream.aac"), "not really a stream");
    }

    // A window over stream.aac with the modules of the folder, shown.
    void Open(const char* moduleName, double finalProgress, int lines, uint32_t lastUsed = 0x80000)
    {
        // Scripts before the form exists. This sets the name the window will list and zeroes the
        // counters for this window.
        Fake().Script(moduleName, finalProgress, lines);
        form = std::make_unique<TMediaValidationForm>();
        // lastUsed defaults to the same 0x80000 given as the third argument, which leaves the
        // module checked.
        form->Setup(dir.Path(""), dir.Path("stream.aac"), 0x80000, lastUsed);
        // The hooks stand in for the dialogs. Message texts and proposed names are recorded;
        // answer and saveAs are returned. An opened file is recorded instead of opened.
        form->SetMessageBoxHook([this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        });
        form->SetSaveFileNameHook([this](const QString& proposed) {
            proposals << proposed;
            return saveAs;
        });
        form->SetOpenReportHook([this](const QString& file) { opened << file; });
        ASSERT_TRUE(form->LoadValidationModules());
        form->show();
    }
    // Reads the enabled flags in Buttons field order.
    Buttons State() const
    {
        return {form->btnStartValidation->isEnabled(), form->btnStoptValidation->isEnabled(),
                form->btnSaveReport->isEnabled(), form->btnSettings->isEnabled(), form->btnClose->isEnabled()};
    }
    ::testing::AssertionResult WaitForEnd()
    {
        // qWaitFor runs the event loop while it waits, so the window's progress poll keeps firing.
        if (QTest::qWaitFor([this] { return !form->Running(); }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the run did not end within 60 s";
    }
    QString Cell(int row, int column) const
    {
        auto* model = form->ReportModel();
        return model->data(model->index(row, column)).toString();
    }

    TempDir dir;
    // Members are destroyed in reverse order, so the form goes before dir.
    std::unique_ptr<TMediaValidationForm> form;
    QStringList messages, proposals, opened;
    QString saveAs;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

TEST_F(MediaValidationFormTest, RunsUntilTheProgressReachesAHundredAndShowsEveryLine)
{
    Open("Sonaris", 99.995, 6);
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Media Validation - " + dir.Path("stream.aac") + " [Sonaris]"));
    ASSERT_EQ(form->clbValidationModules->count(), 1);
    EXPECT_EQ(form->clbValidationModules->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(State(), Idle);

    QTest::mouseClick(form->btnStartValidation, Qt::LeftButton);
    // Checked right after the click, before any event is processed.
    EXPECT_EQ(State(), Running);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(State(), AfterRun);
    EXPECT_EQ(form->lbPorgress->text(), "Progress: 100.00%...Done.");
    EXPECT_EQ(form->prbProgress->value(), 100);
    // Stop is called once even though the run ended by itself.
    EXPECT_EQ(Fake().Calls(Stops), 1);
    EXPECT_EQ(Fake().Calls(Unloads), 1);

    // Six lines of the run and the one sent while unloading, after the last poll.
    ASSERT_EQ(form->ReportModel()->rowCount(), 7);
    EXPECT_EQ(Cell(6, TReportListModel::colMessage), "Unloaded");
    // The number column is 1-based. The whole-file stream shows an empty stream cell.
    EXPECT_EQ(Cell(0, TReportListModel::colNumber), "1");
    EXPECT_EQ(Cell(0, TReportListModel::colModule), "Sonaris");
    EXPECT_EQ(Cell(0, TReportListModel::colStream), "");
    // Row 2 is LineText(2), the first type 3 line.
    EXPECT_EQ(Cell(2, TReportListModel::colType), "Error");
    // Six lines of types 1,2,3,1,2,3 give 2 of each kind. The "Unloaded" line adds a third info.
    EXPECT_EQ(form->InfosCount(), 3);
    EXPECT_EQ(form->WarningsCount(), 2);
    EXPECT_EQ(form->ErrorsCount(), 2);
    EXPECT_EQ(form->edInfos->text(), "3");
    EXPECT_EQ(form->edWarnings->text(), "2");
    EXPECT_EQ(form->edErrors->text(), "2");
    auto* model = form->ReportModel();
    // Column 1's background follows the type of each row. Column 0 carries an icon.
    EXPECT_EQ(model->data(model->index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 204, 204));
    EXPECT_EQ(model->data(model->index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 204));
    EXPECT_EQ(model->data(model->index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(247, 247, 255));
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::DecorationRole).isNull());

    // A line that names a frame leads to it; others lead nowhere.
    std::vector<TReportFrameReference> jumps;
    form->SetFrameJump([&](const TReportFrameReference& frame) { jumps.push_back(frame); });
    form->lvReportDblClick(0);
    form->lvReportDblClick(2);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].Index, 2);
    EXPECT_EQ(jumps[0].Offset, 0x102);

    // A new run starts from an empty list.
    QTest::mouseClick(form->btnStartValidation, Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    // Still seven rows, not fourteen.
    EXPECT_EQ(form->ReportModel()->rowCount(), 7);
    EXPECT_EQ(form->InfosCount(), 3);
}

TEST_F(MediaValidationFormTest, StopEndsARunThatDoesNotReachAHundredAndKeepsItsLines)
{
    Open("Sonaris", 99.98, 4);
    QTest::mouseClick(form->btnStartValidation, Qt::LeftButton);
    // Many polls of 99.98 later the run still goes on.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->lbPorgress->text() == "Progress: 99.98%"; }, 60000))
        << "the progress did not show 99.98 % within 60 s";
    // The poll timer is the window's only direct QTimer child.
    const QList<QTimer*> timers = form->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1) << "the window's progress poll";
    QObject counter; // ends the count with the test
    int polls = 0;
    // counter is the connection's context, so the slot is disconnected when counter goes out of
    // scope.
    QObject::connect(timers[0], &QTimer::timeout, &counter, [&polls] { ++polls; });
    // Stops waiting early if the run ends. The next check then fails on Running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return polls >= 5 || !form->Running(); }, 60000))
        << "five more polls did not come within 60 s";
    EXPECT_TRUE(form->Running());
    EXPECT_EQ(State(), Running);
    // For 99.98 the bar shows 99, not 100.
    EXPECT_EQ(form->prbProgress->value(), 99);
    form->close(); // refused while running
    EXPECT_TRUE(form->isVisible());

    QTest::mouseClick(form->btnStoptValidation, Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(State(), AfterRun);
    EXPECT_EQ(form->lbPorgress->text(), "Progress: 99.98%");
    EXPECT_EQ(form->ReportModel()->rowCount(), 5); // four and the unloading line
    EXPECT_EQ(Fake().Calls(Stops), 1);
}

TEST_F(MediaValidationFormTest, StartNeedsACheckedModuleAndTheFile)
{
    Open("Sonaris", 100.0, 1);
    form->clbValidationModules->item(0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(form->btnStartValidation, Qt::LeftButton);
    form->clbValidationModules->item(0)->setCheckState(Qt::Checked);
    std::filesystem::remove(dir.Path("stream.aac"));
    QTest::mouseClick(form->btnStartValidation, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({"No validation modules selected.", "No file loaded."}));
    EXPECT_EQ(Fake().Calls(Loads), 0);
    EXPECT_EQ(State(), Idle);
}

TEST_F(MediaValidationFormTest, ModuleListFollowsTheLastUsedMaskBothWays)
{
    const struct {
        const char* name;
        uint32_t lastUsed;
        Qt::CheckState checked;
        Qt::CheckState checkedAtClose;
        uint32_t maskAfterClose;
    } cases[] = {
        {"Sonaris", 0x80000, Qt::Checked, Qt::Checked, 0x80000},
        {"Sonaris", 0x1, Qt::Unchecked, Qt::Unchecked, 0},
        // A name without a flag is never pre-checked and adds nothing to the mask.
        {"Homebrew", 0xFFFFFFFF, Qt::Unchecked, Qt::Checked, 0},
    };
    for (const auto& c : cases) {
        // Each case opens a fresh form; assigning to form destroys the previous one. Script resets
        // the counters, so Configures is 1 per case.
        Open(c.name, 100.0, 1, c.lastUsed);
        ASSERT_EQ(form->clbValidationModules->count(), 1) << c.name;
        EXPECT_EQ(form->clbValidationModules->item(0)->checkState(), c.checked) << c.name;
        form->clbValidationModules->item(0)->setCheckState(c.checkedAtClose);
        // The Settings button reaches the module's Configure.
        QTest::mouseClick(form->btnSettings, Qt::LeftButton);
        EXPECT_EQ(Fake().Calls(Configures), 1);
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
        EXPECT_EQ(form->result(), QDialog::Accepted);
        // Close accepts the dialog. The mask holds only checked modules that have a flag: 0x80000
        // when checked, 0 when unchecked.
        EXPECT_EQ(form->LastUsedModulesMask(), c.maskAfterClose) << c.name;
    }
}

TEST_F(MediaValidationFormTest, SavesWithTheWriterOfTheExtensionAndOpensOnlyWhatWasSaved)
{
    Open("Sonaris", 100.0, 3);
    saveAs = QString::fromStdString(dir.Path("early.txt"));
    QTest::mouseClick(form->btnSaveReport, Qt::LeftButton); // disabled before a run
    // Calls the slot directly to get past the disabled button and reach the empty-list message.
    form->btnSaveReportClick();
    EXPECT_EQ(messages, QStringList({"Report list is empty."}));
    EXPECT_FALSE(FileExists(dir.Path("early.txt")));

    QTest::mouseClick(form->btnStartValidation, Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    const struct {
        const char* file;
        const char* starts; // the first bytes of the format
    } formats[] = {
        {"report.HTM", "<HTML>"},
        {"report.log", "//////"},
        {"report.Csv", "#,"},
        {"report.xml", "<?xml"},
        {"report.pdf", "%PDF"},
    };
    for (const auto& f : formats) {
        messages.clear();
        opened.clear();
        saveAs = QString::fromStdString(dir.Path(f.file));
        QTest::mouseClick(form->btnSaveReport, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << f.file << ": " << messages.join(' ').toStdString();
        // rfind(starts, 0) == 0 means the file begins with starts.
        EXPECT_EQ(ReadFileBytes(dir.Path(f.file)).rfind(f.starts, 0), 0u) << f.file;
        EXPECT_EQ(opened, QStringList({saveAs})) << f.file;
    }
    // The proposal is the stream's own name with .html, in the same folder.
    EXPECT_EQ(proposals.last(), QString::fromStdString(dir.Path("stream.html")));

    // An existing file: declining keeps it untouched, accepting replaces it.
    WriteFileBytes(dir.Path("kept.txt"), "keep me");
    saveAs = QString::fromStdString(dir.Path("kept.txt"));
    messages.clear();
    opened.clear();
    answer = QMessageBox::No;
    QTest::mouseClick(form->btnSaveReport, Qt::LeftButton);
    // Answering No to this question leaves the file as it was and opens nothing.
    EXPECT_EQ(messages, QStringList({"Report not saved. Do you want to save it?"}));
    EXPECT_EQ(ReadFileBytes(dir.Path("kept.txt")), "keep me");
    EXPECT_TRUE(opened.isEmpty());
    answer = QMessageBox::Yes;
    QTest::mouseClick(form->btnSaveReport, Qt::LeftButton);
    EXPECT_NE(ReadFileBytes(dir.Path("kept.txt")), "keep me");

    // A folder that cannot take the file.
    messages.clear();
    opened.clear();
    saveAs = QString::fromStdString(dir.Path("no_such_folder/report.txt"));
    QTest::mouseClick(form->btnSaveReport, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({"Error saving report."}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST(MediaValidationFormSonaris, ValidatesAFixtureWithTheRealModule)
{
    App();
    // The real module is loaded from the bin folder.
    qputenv("FRAMESCOPE_BIN_DIR", FRAMESCOPE_BIN_DIR); // where the module finds its engine
    const std::string fixture = FRAMESCOPE_FIXTURES "/plugin/junk_between.aac";
    TMediaValidationForm form;
    // The last-used mask has every bit set, so each module with a flag starts checked. Close then
    // keeps only the real module's 0x80000.
    form.Setup(FRAMESCOPE_BIN_DIR, fixture, 0x80000, 0xFFFFFFFF);
    ASSERT_TRUE(form.LoadValidationModules());
    form.show();
    ASSERT_EQ(form.clbValidationModules->count(), 1);
    EXPECT_EQ(form.clbValidationModules->item(0)->text(), "Sonaris");
    QTest::mouseClick(form.btnStartValidation, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Running(); }, 60000)) << "the run did not end within 60 s";
    EXPECT_EQ(form.lbPorgress->text(), "Progress: 100.00%...Done.");
    EXPECT_EQ(form.WarningsCount(), 3);
    EXPECT_EQ(form.ErrorsCount(), 0);

    std::vector<TReportFrameReference> jumps;
    form.SetFrameJump([&](const TReportFrameReference& frame) { jumps.push_back(frame); });
    auto* model = form.ReportModel();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->data(model->index(row, TReportListModel::colMessage)).toString().contains("Junk : 211 bytes"))
            form.lvReportDblClick(row);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].Index, 40);
    EXPECT_EQ(jumps[0].Offset, 0x2C98);
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    EXPECT_EQ(form.LastUsedModulesMask(), 0x80000u);
}

} // namespace
