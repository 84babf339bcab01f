#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QMessageBox>

#include "CustomReport.h"
#include "QuovaControlInterface.h"
#include "QuovaReportSink.h"
#include "ReportFrameReference.h"

class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class TReportListModel;
class TValidationModule;

// The modal "Media Validation" window: loads the validation modules, runs the checked ones over
// one file, collects the report lines they send (on their own threads) and saves the report.
class TMediaValidationForm : public QDialog, public TQuovaReportSink {
    Q_OBJECT
public:
    static constexpr const char* DesignCaption = "Media Validation";
    static constexpr int PollInterval = 10; // ms between progress polls

    // Hooks, so tests can answer the message boxes and the save dialog and keep the saved
    // report from being opened in another program.
    using TMessageBoxHook = std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString& Text,
                                                                      QMessageBox::StandardButtons Buttons)>;
    using TSaveFileNameHook = std::function<QString(const QString& ProposedFileName)>;
    using TOpenReportHook = std::function<void(const QString& ReportFileName)>;
    // Called when the user double-clicks a line that names a frame of the validated file.
    using TFrameJump = std::function<void(const TReportFrameReference& Frame)>;

    explicit TMediaValidationForm(QWidget* Parent = nullptr);
    ~TMediaValidationForm() override;

    // The modules folder ends in "/"; modules are loaded by LoadValidationModules.
    void Setup(const std::string& ValidationModulesFolder, const std::string& FileName, uint32_t ModulesFlags,
               uint32_t LastUsedModulesMask);
    bool LoadValidationModules();
    bool LoadValidationModule(const std::string& ModuleFileName);
    void UnloadValidationModules();
    void VisualizeReports();
    void ClearReports();
    // The writer follows the extension; 0, or E_FAIL when the report could not be written.
    HRESULT SaveReport(const std::string& ReportFileName);

    // IQuovaReport: may be called on any thread.
    HRESULT Report(uint32_t Module, int32_t ReportType, const char16_t* ReportMessage, int32_t StreamID) override;

    void SetMessageBoxHook(TMessageBoxHook Hook) { FMessageBoxHook = std::move(Hook); }
    void SetSaveFileNameHook(TSaveFileNameHook Hook) { FSaveFileNameHook = std::move(Hook); }
    void SetOpenReportHook(TOpenReportHook Hook) { FOpenReportHook = std::move(Hook); }
    void SetFrameJump(TFrameJump Jump) { FFrameJump = std::move(Jump); }

    uint32_t LastUsedModulesMask() const { return FLastUsedModulesMask; }
    bool Running() const { return FRunning; }
    int32_t InfosCount() const { return FInfosCount; }
    int32_t WarningsCount() const { return FWarningsCount; }
    int32_t ErrorsCount() const { return FErrorsCount; }
    TReportListModel* ReportModel() const { return FReportModel; }

    QListWidget* clbValidationModules = nullptr;
    QPushButton* btnSettings = nullptr;
    QLineEdit* edInfos = nullptr;
    QLineEdit* edWarnings = nullptr;
    QLineEdit* edErrors = nullptr;
    QPushButton* btnStartValidation = nullptr;
    QPushButton* btnStoptValidation = nullptr;
    QPushButton* btnSaveReport = nullptr;
    QLabel* lbPorgress = nullptr;
    QProgressBar* prbProgress = nullptr;
    QPushButton* btnClose = nullptr;
    QTableView* lvReport = nullptr;

    void btnStartValidationClick();
    void btnStoptValidationClick();
    void btnSaveReportClick();
    void btnSettingsClick();
    void lvReportDblClick(int Row);

public slots:
    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void CreateControls();
    void FormShow();
    void FormClose();
    void SetRunning(bool Running);
    void ShowCounts();
    void ShowProgress(double Progress);
    // One module after another: start the next checked one, poll it, finish it.
    void StartNextModule();
    void PollProgress();
    void FinishModule();
    void FinishRun();
    bool IsChecked(std::size_t Module) const;
    QMessageBox::StandardButton Message(QMessageBox::Icon Icon, const QString& Text,
                                        QMessageBox::StandardButtons Buttons = QMessageBox::Ok);
    QString AskSaveFileName(const QString& Proposed);

    std::string FValidationModulesFolder;
    std::string FFileName;
    uint32_t FModulesFlags = 0;
    uint32_t FLastUsedModulesMask = 0;
    std::vector<std::pair<std::string, std::unique_ptr<TValidationModule>>> FValidationModulesList;
    std::vector<TCustomReport> FReports;
    std::mutex FReportsCriticalSection; // guards FReports: modules report on their own threads
    int32_t FInfosCount = 0;
    int32_t FWarningsCount = 0;
    int32_t FErrorsCount = 0;
    bool FStopping = false;
    bool FRunning = false;
    bool FShownOnce = false;
    bool FClosed = false;
    std::size_t FCurrentModule = 0; // the module being polled, or the next to try

    TReportListModel* FReportModel = nullptr;
    QTimer* FPollTimer = nullptr;
    TMessageBoxHook FMessageBoxHook;
    TSaveFileNameHook FSaveFileNameHook;
    TOpenReportHook FOpenReportHook;
    TFrameJump FFrameJump;
};

// Shows the window modally over Parent for FileName with the modules of ModulesFlags found in
// ValidationModulesFolder, and hands back the checked modules in LastUsedModulesMask. False
// when the window could not be shown.
bool ShowMediaValidation(const std::string& ValidationModulesFolder, const std::string& FileName, uint32_t ModulesFlags,
                         uint32_t& LastUsedModulesMask, QWidget* Parent = nullptr,
                         TMediaValidationForm::TFrameJump FrameJump = {});
