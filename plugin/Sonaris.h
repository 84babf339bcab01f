#pragma once
#include "AACValidationThread.h"
#include "InterfaceRef.h"
#include "QuovaControlInterface.h"
#include "ValidationModuleUtils.h"
#include "ValidationSettingList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The four waits of the control object, in milliseconds.
struct TSonarisSettings {
    int32_t LOAD_FILE_TIMEOUT_MS = 15000;
    int32_t UNLOAD_FILE_TIMEOUT_MS = 15000;
    int32_t PLAY_TIMEOUT_MS = 5000;
    int32_t STOP_TIMEOUT_MS = 5000;
};

// The module object handed to the host: decides whether a file can be validated, drives the
// worker through its command and status words with bounded waits, and writes the start, load,
// unload and finish lines of every run.
class TSonaris final : public IQuovaControl, public IQuovaVideoControl, public IQuovaReportSet, public IQuovaReset {
public:
    static constexpr uint32_t ModuleFlag = SonarisModuleFlag;

    TSonaris();
    TSonaris(const TSonaris&) = delete;
    TSonaris& operator=(const TSonaris&) = delete;

    // IUnknown
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // IQuovaControl
    HRESULT GetModuleName(const char16_t** moduleName) override;
    HRESULT LoadFile(const char16_t* fileName) override;
    HRESULT UnloadFile() override;
    HRESULT GetMediaDuration(int64_t* duration) override;
    HRESULT GetMediaPosition(int64_t* position) override;
    HRESULT Play() override;
    HRESULT Stop() override;
    HRESULT GetProgress(double* progress) override;
    HRESULT Configure(HWND windowHandle) override;
    // IQuovaVideoControl
    HRESULT GetVideoWindowsCount(uint32_t* count) override;
    HRESULT GetVideoWindow(uint32_t index, IVideoWindow** videoWindow) override;
    // IQuovaReportSet
    HRESULT SetQuovaReport(IQuovaReport* report) override;
    // IQuovaReset
    HRESULT Reset() override;

    HRESULT Report(uint32_t Module, int32_t ReportType, const std::string& ReportMessage, int32_t ValidationID);
    bool LoadRegistry();
    bool SaveRegistry();
    const TSonarisSettings& Settings() const { return FSonarisSettings; }

private:
    ~TSonaris();
    bool CanValidate(const std::string& FileName);
    enum class WaitResult { Success, Failure, TimedOut };
    WaitResult WaitForWorker(int32_t TimeoutMs, int32_t SuccessStatus, int32_t FailureStatus);

    std::atomic<uint32_t> FRefCount{0};
    std::mutex FCriticalSection;
    std::string FModulePath;
    std::string FModuleName;
    std::u16string FModuleNameText;
    std::unique_ptr<TAACValidationThread> FAACValidationThread;
    // Ticks per second of the clock the waits use; 0 when no engine library was found.
    int64_t FFrequency = 0;
    TInterfaceRef<IQuovaReport> FQuovaReport;
    TSonarisSettings FSonarisSettings;
    std::unique_ptr<TValidationSettingList> FValidationSettingList;
};
