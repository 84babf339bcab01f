/*
 * Runs the loaded validation modules one after another on a single file, collecting the lines they
 * report and showing, counting and saving them. A start walks the module list from FCurrentModule,
 * loads the file into the next checked module and starts it, and from then on a timer polls that
 * module's progress. When progress reaches 100 or a stop is requested, FinishModule stops and
 * unloads the module and then either moves on or ends the run. Report lines build up in FReports
 * under a mutex, and each poll moves only the lines beyond the table model's row count into the
 * model and updates the three counters. Hooks for messages, save names and report opening replace
 * the dialogs when set, and closing stores the checked modules as a mask.
 */
#include "MediaValidationForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "FileUtils.h"
#include "LogDebugMessage.h"
#include "ReportExportFactory.h"
#include "ReportListModel.h"
#include "TValidationModule.h"
#include "Utf16Text.h"
#include "ValidationModuleFiles.h"
#include "ValidationModuleUtils.h"

namespace {

// While set, a saved report is not handed to the desktop's default application (test runs).
constexpr const char* NoOpenReportVariable = "FRAMESCOPE_NO_OPEN_REPORT";

QLineEdit* NewCountBox(QWidget* Parent)
{
    // The box only displays a counter, starting at zero, and being read-only and unfocusable keeps
    // tabbing from stopping on it.
    auto* box = new QLineEdit(QStringLiteral("0"), Parent);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The validated file's name with its extension replaced.
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension)
{
    // For example, "clip.aac" with ".html" gives "clip.html", and a name without an extension
    // simply gains it.
    return std::filesystem::path(FileName).replace_extension(Extension).string();
}

} // namespace

TMediaValidationForm::TMediaValidationForm(QWidget* Parent) : QDialog(Parent)
{
    CreateControls();
    setWindowTitle(QLatin1String(DesignCaption));
    resize(1004, 352);
    // The timer is created only here and started once per module by StartNextModule, so its
    // timeouts drive the whole run.
    FPollTimer = new QTimer(this);
    FPollTimer->setInterval(PollInterval);
    connect(FPollTimer, &QTimer::timeout, this, &TMediaValidationForm::PollProgress);
}

TMediaValidationForm::~TMediaValidationForm()
{
    // Stopping the timer first means no poll fires after this point while FormClose unloads the
    // modules. FormClose returns at once if done already ran it.
    FPollTimer->stop();
    FormClose();
}

void TMediaValidationForm::CreateControls()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    auto* gbReport = new QGroupBox(QStringLiteral("Media Validation Report"), this);
    lvReport = new QTableView(gbReport);
    FReportModel = new TReportListModel(this);
    lvReport->setModel(FReportModel);
    lvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvReport->setSelectionMode(QAbstractItemView::SingleSelection);
    lvReport->setShowGrid(true);
    lvReport->setWordWrap(false);
    lvReport->verticalHeader()->hide();
    lvReport->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height of one text line plus padding, so all of them are equally tall.
    lvReport->verticalHeader()->setDefaultSectionSize(lvReport->fontMetrics().height() + 6);
    lvReport->horizontalHeader()->setStretchLastSection(true);
    lvReport->horizontalHeader()->setHighlightSections(false);
    lvReport->setColumnWidth(TReportListModel::colNumber, 60);
    lvReport->setColumnWidth(TReportListModel::colModule, 160);
    lvReport->setColumnWidth(TReportListModel::colStream, 50);
    lvReport->setColumnWidth(TReportListModel::colType, 60);
    lvReport->setColumnWidth(TReportListModel::colMessage, 460);
    // A double-click hands the row to lvReportDblClick, which may jump the viewer to a frame named
    // in that line.
    connect(lvReport, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { lvReportDblClick(index.row()); });
    auto* reportLayout = new QVBoxLayout(gbReport);
    reportLayout->addWidget(lvReport);

    auto* gbValidationModules = new QGroupBox(QStringLiteral("Validation Modules"), this);
    clbValidationModules = new QListWidget(gbValidationModules);
    btnSettings = new QPushButton(QStringLiteral("Validation Module Settings"), gbValidationModules);
    auto* modulesLayout = new QVBoxLayout(gbValidationModules);
    modulesLayout->addWidget(clbValidationModules);
    modulesLayout->addWidget(btnSettings);

    auto* gbValidationReports = new QGroupBox(QStringLiteral("Validation Reports"), this);
    edInfos = NewCountBox(gbValidationReports);
    edWarnings = NewCountBox(gbValidationReports);
    edErrors = NewCountBox(gbValidationReports);
    auto* countsLayout = new QGridLayout(gbValidationReports);
    countsLayout->addWidget(new QLabel(QStringLiteral("Infos"), gbValidationReports), 0, 0);
    countsLayout->addWidget(edInfos, 0, 1);
    countsLayout->addWidget(new QLabel(QStringLiteral("Warnings"), gbValidationReports), 1, 0);
    countsLayout->addWidget(edWarnings, 1, 1);
    countsLayout->addWidget(new QLabel(QStringLiteral("Errors"), gbValidationReports), 2, 0);
    countsLayout->addWidget(edErrors, 2, 1);

    btnStartValidation = new QPushButton(QStringLiteral("Start Validation"), this);
    btnStoptValidation = new QPushButton(QStringLiteral("Stop Validation"), this);
    // Stop only applies during a run and Save only after one, and SetRunning switches both of them
    // later.
    btnStoptValidation->setEnabled(false);
    btnSaveReport = new QPushButton(QStringLiteral("Save Report"), this);
    btnSaveReport->setEnabled(false);
    lbPorgress = new QLabel(QStringLiteral("Progress:"), this);
    prbProgress = new QProgressBar(this);
    prbProgress->setRange(0, 100);
    prbProgress->setValue(0);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    // With auto-default off, pressing Enter does not click whichever button currently holds focus.
    for (QPushButton* b : {btnSettings, btnStartValidation, btnStoptValidation, btnSaveReport, btnClose})
        b->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(gbValidationModules, 1);
    right->addWidget(gbValidationReports);
    auto* runButtons = new QHBoxLayout;
    runButtons->addWidget(btnStartValidation);
    runButtons->addWidget(btnStoptValidation);
    right->addLayout(runButtons);
    right->addWidget(btnSaveReport);
    right->addWidget(lbPorgress);
    right->addWidget(prbProgress);
    right->addWidget(btnClose);

    auto* outer = new QHBoxLayout(this);
    outer->addWidget(gbReport, 1);
    outer->addLayout(right);

    connect(btnStartValidation, &QPushButton::clicked, this, &TMediaValidationForm::btnStartValidationClick);
    connect(btnStoptValidation, &QPushButton::clicked, this, &TMediaValidationForm::btnStoptValidationClick);
    connect(btnSaveReport, &QPushButton::clicked, this, &TMediaValidationForm::btnSaveReportClick);
    connect(btnSettings, &QPushButton::clicked, this, &TMediaValidationForm::btnSettingsClick);
    // Close goes through accept and therefore through done, which refuses to close while a run is
    // going on.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TMediaValidationForm::Setup(const std::string& ValidationModulesFolder, const std::string& FileName,
                                 uint32_t ModulesFlags, uint32_t LastUsedModulesMask)
{
    FValidationModulesFolder = ValidationModulesFolder;
    // This makes the folder end with a separator, so "mods" becomes "mods/" while "mods/" is left
    // as it is and an empty folder stays empty.
    if (!FValidationModulesFolder.empty() && FValidationModulesFolder.back() != '/')
        FValidationModulesFolder += '/';
    FFileName = FileName;
    FModulesFlags = ModulesFlags;
    FLastUsedModulesMask = LastUsedModulesMask;
}

bool TMediaValidationForm::LoadValidationModules()
{
    try {
        // An exception stops any further loading. The modules loaded so far stay in the list, and
        // false is returned.
        for (const std::string& file : GetValidationModuleFiles(FValidationModulesFolder, FModulesFlags))
            LoadValidationModule(file);
        return true;
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.LoadValidationModules call...");
        return false;
    }
}

bool TMediaValidationForm::LoadValidationModule(const std::string& ModuleFileName)
{
    std::unique_ptr<TValidationModule> module;
    try {
        // A failed construction is logged as out of memory, and the module is skipped.
        module = std::make_unique<TValidationModule>(this);
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.LoadValidationModule - cannot create validation module - out of memory.");
        return false;
    }
    try {
        if (!module->LoadValidationModule(ModuleFileName))
            return false; // a module that cannot be bound is simply absent
        // Only modules that bind are kept, paired with their file name and in load order. FormShow
        // adds list rows in this same order, so IsChecked(i) refers to FValidationModulesList[i].
        FValidationModulesList.emplace_back(ModuleFileName, std::move(module));
        return true;
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.LoadValidationModule call...");
        return false;
    }
}

void TMediaValidationForm::UnloadValidationModules()
{
    try {
        // Clearing the list destroys each module through its unique_ptr.
        FValidationModulesList.clear();
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.UnloadValidationModules call...");
    }
}

void TMediaValidationForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The list is filled on the first show only, so hiding and showing the dialog again keeps the
    // user's checks.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TMediaValidationForm::FormShow()
{
    try {
        clbValidationModules->clear();
        QStringList names;
        for (const auto& [path, module] : FValidationModulesList) {
            const QString name = QString::fromStdString(module->ValidationModuleName());
            auto* item = new QListWidgetItem(name, clbValidationModules);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            const uint32_t flag = GetValidationModuleFlag(module->ValidationModuleName());
            // A module starts checked when its flag is set in the last run's mask; for example,
            // flag 4 is checked with mask 6 but not with mask 1.
            item->setCheckState((flag & FLastUsedModulesMask) != 0 ? Qt::Checked : Qt::Unchecked);
            names << name;
        }
        if (clbValidationModules->count() > 0)
            clbValidationModules->setCurrentRow(0);
        // The title names the file and every loaded module, whether checked or not.
        setWindowTitle(QLatin1String(DesignCaption) + QStringLiteral(" - ") + QString::fromStdString(FFileName)
                       + QStringLiteral(" [") + names.join(QStringLiteral(", ")) + QStringLiteral("]"));
        btnStartValidation->setFocus();
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.FormShow call...");
    }
}

bool TMediaValidationForm::IsChecked(std::size_t Module) const
{
    const QListWidgetItem* item = clbValidationModules->item(int(Module));
    // A row beyond the list count gives a null item and so counts as unchecked.
    return item && item->checkState() == Qt::Checked;
}

void TMediaValidationForm::SetRunning(bool Running)
{
    // FRunning is the value closeEvent and done test to keep the dialog open during a run.
    FRunning = Running;
    btnSettings->setEnabled(!Running);
    btnClose->setEnabled(!Running);
    btnStartValidation->setEnabled(!Running);
    btnSaveReport->setEnabled(!Running);
    btnStoptValidation->setEnabled(Running);
    // During a run the keys scroll the arriving lines; afterwards saving is the next step.
    if (Running)
        lvReport->setFocus();
    else
        btnSaveReport->setFocus();
}

void TMediaValidationForm::ShowCounts()
{
    edInfos->setText(QString::number(FInfosCount));
    edWarnings->setText(QString::number(FWarningsCount));
    edErrors->setText(QString::number(FErrorsCount));
}

void TMediaValidationForm::ShowProgress(double Progress)
{
    lbPorgress->setText(QString::asprintf("Progress: %.2f%%", Progress));
    // For example, 37.456 shows "Progress: 37.46%" with the bar at 37. Values outside 0 to 100 are
    // clamped for the bar only, not for the label.
    prbProgress->setValue(int(std::clamp(Progress, 0.0, 100.0)));
}

void TMediaValidationForm::btnStartValidationClick()
{
    try {
        // This is checked before anything changes, so a missing file leaves the last run's lines
        // in place.
        if (!FileExists(FFileName)) {
            Message(QMessageBox::Information, QStringLiteral("No file loaded."));
            return;
        }
        FStopping = false;
        ClearReports();
        bool anyChecked = false;
        for (std::size_t i = 0; i < FValidationModulesList.size(); ++i)
            anyChecked = anyChecked || IsChecked(i);
        if (!anyChecked) {
            Message(QMessageBox::Information, QStringLiteral("No validation modules selected."));
            return;
        }
        SetRunning(true);
        // The model is emptied together with FReports because VisualizeReports takes the model's
        // row count as the number of FReports lines already shown.
        FReportModel->Clear();
        FInfosCount = FWarningsCount = FErrorsCount = 0;
        ShowCounts();
        // The walk starts at index 0, and StartNextModule itself moves FCurrentModule past any
        // module it cannot start.
        FCurrentModule = 0;
        StartNextModule();
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.btnValidationClick call...");
    }
}

void TMediaValidationForm::StartNextModule()
{
    // The path is converted to UTF-16 once, in the form LoadFile takes.
    const std::u16string fileName = Utf8ToUtf16(FFileName);
    // The loop skips modules that are unchecked, have no control, refuse the file or fail to play.
    // The first module that plays leaves FCurrentModule on itself for the poll, and if none
    // remains the run ends at once.
    for (; FCurrentModule < FValidationModulesList.size(); ++FCurrentModule) {
        if (!IsChecked(FCurrentModule))
            continue;
        TValidationModule& module = *FValidationModulesList[FCurrentModule].second;
        IQuovaControl* control = module.QuovaControl();
        if (!control)
            continue;
        // A module that offers the reset interface is reset before the file is loaded.
        if (module.QuovaReset())
            module.QuovaReset()->Reset();
        if (control->LoadFile(fileName.c_str()) < 0)
            continue;
        if (control->Play() < 0) {
            LogDebugMessage("Error in TMediaValidationForm.btnStartValidationClick - cannot start file validation.");
            control->UnloadFile(); // the module does not keep the file open until the next run
            continue;
        }
        FPollTimer->start();
        return;
    }
    FinishRun();
}

void TMediaValidationForm::PollProgress()
{
    try {
        // FCurrentModule is the module StartNextModule started, and the timer runs only while that
        // is the case.
        IQuovaControl* control = FValidationModulesList[FCurrentModule].second->QuovaControl();
        double progress = 0.0;
        control->GetProgress(&progress);
        ShowProgress(progress);
        VisualizeReports();
        ShowCounts();
        // A module counts as done within 0.01 of 100, so 99.995 ends it. A Stop click is only
        // noticed here, on the first tick after it.
        if (std::fabs(progress - 100.0) < 0.01 || FStopping)
            FinishModule();
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.btnValidationClick call...");
        // Any error ends this module as if it had finished, so the timer is stopped rather than
        // polling a failing module again.
        FinishModule();
    }
}

void TMediaValidationForm::FinishModule()
{
    FPollTimer->stop();
    IQuovaControl* control = FValidationModulesList[FCurrentModule].second->QuovaControl();
    // Failures to stop or unload are only logged, and the run goes on either way.
    if (control->Stop() < 0)
        LogDebugMessage("Error in TMediaValidationForm.btnStartValidationClick - cannot stop file validation.");
    if (control->UnloadFile() < 0)
        LogDebugMessage("Error in TMediaValidationForm.btnStartValidationClick - cannot unload file.");
    ShowCounts();
    ++FCurrentModule;
    // A stop ends the whole run after the current module instead of moving on to the next one.
    if (FStopping)
        FinishRun();
    else
        StartNextModule();
}

void TMediaValidationForm::FinishRun()
{
    VisualizeReports(); // lines sent after the last poll, up to the module's unloading
    ShowCounts();
    SetRunning(false);
    // A stopped run keeps the progress of the module it was in, and only a full run shows 100% and
    // Done.
    if (!FStopping) {
        lbPorgress->setText(QString::asprintf("Progress: %.2f%%", 100.0) + QStringLiteral("...Done."));
        prbProgress->setValue(100);
    }
}

void TMediaValidationForm::btnStoptValidationClick()
{
    // This only sets a flag. The poll timer sees it on its next tick and FinishModule then ends
    // the run, so the click returns before the module actually stops.
    FStopping = true;
}

void TMediaValidationForm::btnSettingsClick()
{
    try {
        // Settings apply to the highlighted row, not to the checked ones, and with no row selected
        // nothing happens.
        const int row = clbValidationModules->currentRow();
        if (row < 0 || std::size_t(row) >= FValidationModulesList.size())
            return;
        if (IQuovaControl* control = FValidationModulesList[std::size_t(row)].second->QuovaControl())
            control->Configure(HWND(winId())); // the module's dialog opens over this window
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.btnSettingsClick call...");
    }
}

HRESULT TMediaValidationForm::Report(uint32_t Module, int32_t ReportType, const char16_t* ReportMessage,
                                     int32_t StreamID)
{
    try {
        TCustomReport line;
        line.Module = int32_t(Module);
        line.ReportType = ReportType;
        // A null message becomes an empty line instead of a failure.
        line.ReportMessage = ReportMessage ? Utf16ToUtf8(ReportMessage) : std::string();
        line.StreamID = StreamID;
        // FReports is only touched under this mutex, which VisualizeReports, ClearReports,
        // btnSaveReportClick and SaveReport also take, so an append never overlaps a read.
        std::lock_guard<std::mutex> lock(FReportsCriticalSection);
        FReports.push_back(std::move(line));
        return S_OK;
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.Report call...");
        // Any exception is turned into E_FAIL for the caller instead of leaving Report.
        return E_FAIL;
    }
}

void TMediaValidationForm::VisualizeReports()
{
    try {
        std::vector<TCustomReport> fresh;
        {
            std::lock_guard<std::mutex> lock(FReportsCriticalSection);
            const std::size_t shown = std::size_t(FReportModel->rowCount());
            if (FReports.size() > shown)
                fresh.assign(FReports.begin() + std::ptrdiff_t(shown), FReports.end());
        }
        if (fresh.empty())
            return;
        for (const TCustomReport& line : fresh) {
            if (line.ReportType == REPORT_TYPE_INFO)
                ++FInfosCount;
            else if (line.ReportType == REPORT_TYPE_WARNING)
                ++FWarningsCount;
            else if (line.ReportType == REPORT_TYPE_ERROR)
                ++FErrorsCount;
        }
        const QScrollBar* bar = lvReport->verticalScrollBar();
        // The view scrolls along only if it was already at the bottom, so a user reading earlier
        // lines is not pulled away.
        const bool following = bar->value() == bar->maximum();
        FReportModel->Append(std::move(fresh));
        if (following)
            lvReport->scrollToBottom();
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.VisualizeReports call...");
    }
}

void TMediaValidationForm::ClearReports()
{
    try {
        std::lock_guard<std::mutex> lock(FReportsCriticalSection);
        FReports.clear();
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.ClearReports call...");
    }
}

void TMediaValidationForm::btnSaveReportClick()
{
    try {
        bool empty = false;
        {
            std::lock_guard<std::mutex> lock(FReportsCriticalSection);
            // The empty test and the save both use FReports rather than the table, so lines not
            // yet shown are included too.
            empty = FReports.empty();
        }
        if (empty) {
            Message(QMessageBox::Information, QStringLiteral("Report list is empty."));
            return;
        }
        // The proposed name is the validated file with .html, and an empty answer means the user
        // cancelled.
        const QString fileName = AskSaveFileName(QString::fromStdString(ChangeFileExt(FFileName, ".html")));
        if (fileName.isEmpty())
            return;
        const std::string reportFileName = fileName.toStdString();
        // The save dialog does not confirm overwrites, so this question does, and only Yes deletes
        // the old file before writing.
        if (FileExists(reportFileName)) {
            if (Message(QMessageBox::Question, QStringLiteral("Report not saved. Do you want to save it?"),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            if (std::remove(reportFileName.c_str()) != 0) {
                Message(QMessageBox::Critical, QStringLiteral("Cannot delete destination file."));
                return;
            }
        }
        if (SaveReport(reportFileName) != S_OK) {
            Message(QMessageBox::Critical, QStringLiteral("Error saving report."));
            return;
        }
        // A hook, when set, receives the saved file. Otherwise the file opens in the desktop's
        // default application unless NoOpenReportVariable is set.
        if (FOpenReportHook)
            FOpenReportHook(fileName);
        else if (qEnvironmentVariableIsEmpty(NoOpenReportVariable))
            QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.btnSaveReportClick call...");
    }
}

HRESULT TMediaValidationForm::SaveReport(const std::string& ReportFileName)
{
    try {
        std::vector<TCustomReport> lines;
        {
            std::lock_guard<std::mutex> lock(FReportsCriticalSection);
            // A copy is taken so the export runs without holding the lock.
            lines = FReports;
        }
        // The writer is chosen from the report file's name.
        auto writer = NewReportExportForFile(ReportFileName);
        if (!writer->OpenReportExport(FFileName, ReportFileName))
            return E_FAIL;
        // The first line that fails to add aborts the export with E_FAIL, and CloseReportExport
        // decides the final result.
        for (const TCustomReport& line : lines)
            if (!writer->AddReport(line.Module, line.ReportType, line.ReportMessage, line.StreamID))
                return E_FAIL;
        return writer->CloseReportExport() ? S_OK : E_FAIL;
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.SaveReport call...");
        return E_FAIL;
    }
}

void TMediaValidationForm::lvReportDblClick(int Row)
{
    try {
        // Nothing happens without a frame-jump callback or for a row outside the model.
        if (Row < 0 || Row >= FReportModel->rowCount() || !FFrameJump)
            return;
        const TCustomReport& line = FReportModel->Line(Row);
        // Frames of a container's stream are not frames of the file the viewer shows.
        if (line.StreamID >= 0)
            return;
        TReportFrameReference frame;
        // Only messages from which ParseReportFrameReference can read a frame lead to a jump.
        if (ParseReportFrameReference(line.ReportMessage, frame))
            FFrameJump(frame);
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.lvReportDblClick call...");
    }
}

QString TMediaValidationForm::AskSaveFileName(const QString& Proposed)
{
    // When the hook is set it replaces the dialog, and its answer is used as it is.
    if (FSaveFileNameHook)
        return FSaveFileNameHook(Proposed);
    QFileDialog dialog(this, QStringLiteral("Save Report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // the window asks its own question
    dialog.setNameFilters({QStringLiteral("HTMLl File (*.html)"), QStringLiteral("PDFl File (*.pdf)"),
                           QStringLiteral("XML File (*.xml)"), QStringLiteral("CSV File (*.csv)"),
                           QStringLiteral("Text File (*.txt)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.selectFile(Proposed);
    // Cancelling, or having no file selected, gives an empty name, which the caller treats as a
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QMessageBox::StandardButton TMediaValidationForm::Message(QMessageBox::Icon Icon, const QString& Text,
                                                          QMessageBox::StandardButtons Buttons)
{
    // When the hook is set it replaces the message box, and its button is returned as if the user
    // had pressed it.
    if (FMessageBoxHook)
        return FMessageBoxHook(Icon, Text, Buttons);
    QMessageBox box(Icon, QLatin1String(DesignCaption), Text, Buttons, this);
    return QMessageBox::StandardButton(box.exec());
}

void TMediaValidationForm::closeEvent(QCloseEvent* Event)
{
    // Closing from the window frame is refused during a run, so the user must stop the run first.
    if (FRunning) {
        Event->ignore(); // a run is going on
        return;
    }
    QDialog::closeEvent(Event);
}

void TMediaValidationForm::done(int Result)
{
    // Close, accept and the dialog's own rejection all end up here, so this guard keeps the dialog
    // open during a run. FormClose runs before the base class closes the dialog.
    if (FRunning)
        return;
    FormClose();
    QDialog::done(Result);
}

void TMediaValidationForm::FormClose()
{
    // The flag makes the destructor's later call do nothing after done has already closed the
    // form.
    if (FClosed)
        return;
    FClosed = true;
    try {
        ClearReports();
        // Before the first show the list is empty, so the mask passed to Setup is kept. Otherwise
        // the mask becomes the sum of the checked modules' flags; for example, checked flags 1 and
        // 4 give 5.
        if (FShownOnce) {
            uint32_t mask = 0;
            for (int i = 0; i < clbValidationModules->count(); ++i)
                if (clbValidationModules->item(i)->checkState() == Qt::Checked)
                    mask += GetValidationModuleFlag(clbValidationModules->item(i)->text().toStdString());
            FLastUsedModulesMask = mask;
        }
        UnloadValidationModules();
    } catch (...) {
        LogDebugMessage("Error in TMediaValidationForm.FormClose call...");
    }
}

bool ShowMediaValidation(const std::string& ValidationModulesFolder, const std::string& FileName, uint32_t ModulesFlags,
                         uint32_t& LastUsedModulesMask, QWidget* Parent, TMediaValidationForm::TFrameJump FrameJump)
{
    try {
        // The form lives on the stack for the modal exec, and its mask is read back after exec
        // returns and before the destructor runs.
        TMediaValidationForm form(Parent);
        form.Setup(ValidationModulesFolder, FileName, ModulesFlags, LastUsedModulesMask);
        form.SetFrameJump(std::move(FrameJump));
        form.LoadValidationModules();
        form.exec();
        // The updated mask is handed back only here. If anything throws earlier,
        // LastUsedModulesMask stays unchanged and false is returned.
        LastUsedModulesMask = form.LastUsedModulesMask();
        return true;
    } catch (...) {
        LogDebugMessage("Error in ShowMediaValidation call...");
        return false;
    }
}
