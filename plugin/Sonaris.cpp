/*
 * Implements the module object: construction reads the settings list and the four wait limits and
 * probes for the engine library. LoadFile first checks that the file holds AAC, then builds a
 * fresh worker, hands it the report sink and settings list, and posts the load. Load, unload, play
 * and stop each post a command and then poll the worker's status word through WaitForWorker until
 * the matching success or failure status or the configured limit. Report lines go through the
 * settings list tagged as whole-file. Destruction drops the worker before the limits and settings
 * are written back.
 */
#include "Sonaris.h"

#include "AACUtils.h"
#include "AacStreamSearch.h"
#include "ContainerFile.h"
#include "CVDMXMediaTypes.h"
#include "HostProgramFolder.h"
#include "LogDebugMessage.h"
#include "QvDemux.h"
#include "SharedReadStream.h"
#include "Utf16Text.h"
#include "ValidationIds.h"
#include "ValidationModuleUtils.h"
#include "ValidationSettingsForm.h"
#include "ValidationTexts.h"
#include "qv_tessaly_class.h"

#include <QSettings>

#include <algorithm>
#include <chrono>

namespace {

// Pairs a stored key name with the settings member it fills, so loading and saving both walk one
// table.
struct TimeoutValue {
    const char* Name;
    int32_t TSonarisSettings::*Field;
};

// Each key equals its member's name, so a stored value always maps back to the same field.
constexpr TimeoutValue TimeoutValues[] = {
    {"LOAD_FILE_TIMEOUT_MS", &TSonarisSettings::LOAD_FILE_TIMEOUT_MS},
    {"UNLOAD_FILE_TIMEOUT_MS", &TSonarisSettings::UNLOAD_FILE_TIMEOUT_MS},
    {"PLAY_TIMEOUT_MS", &TSonarisSettings::PLAY_TIMEOUT_MS},
    {"STOP_TIMEOUT_MS", &TSonarisSettings::STOP_TIMEOUT_MS},
};

} // namespace

TSonaris::TSonaris()
{
    // A throw here is only logged and the object still exists with the members set so far; a
    // missing settings list later makes Report and Configure return E_FAIL.
    try {
        FModulePath = HostProgramFolder();
        FModuleName = GetValidationModuleName(ModuleFlag);
        FModuleNameText = Utf8ToUtf16(FModuleName);
        FValidationSettingList = std::make_unique<TValidationSettingList>();
        // Built-in entries are added to the list before the stored values for it are loaded.
        FValidationSettingList->AddBuiltInSettings();
        FValidationSettingList->LoadFromRegistry(ValidationSettingsKey);
        // Reads the four wait limits; a missing or non-numeric key keeps its default.
        LoadRegistry();
        {
            // A throwaway engine object tests whether the engine library loads from the module
            // folder; only a zero result sets FFrequency to the steady clock's ticks per second
            // (for a nanosecond clock, 1000000000 / 1), and LoadFile refuses to wait while it is
            // 0.
            Tqv_tessaly_class probe;
            if (probe.InitializeLib(FModulePath) == 0)
                FFrequency = std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
        }
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.Create call...");
    }
}

TSonaris::~TSonaris()
{
    try {
        { std::lock_guard lock(FCriticalSection); }
        // The worker goes first, which ends its thread, before the report sink it was handed is
        // released.
        FAACValidationThread.reset();
        FQuovaReport.Reset();
        // Limits and settings are written back even when the constructor stopped part way; a null
        // list is skipped.
        SaveRegistry();
        if (FValidationSettingList)
            FValidationSettingList->SaveToRegistry(ValidationSettingsKey);
        FValidationSettingList.reset();
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.Destroy call...");
    }
}

HRESULT TSonaris::QueryInterface(const GUID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IUnknown maps to the IQuovaControl base, so every IUnknown request yields the same pointer;
    // an unknown id leaves *object null, and each success adds a reference.
    if (iid == IID_IUnknown || iid == IID_IQuovaControl)
        *object = static_cast<IQuovaControl*>(this);
    else if (iid == IID_IQuovaVideoControl)
        *object = static_cast<IQuovaVideoControl*>(this);
    else if (iid == IID_IQuovaReportSet)
        *object = static_cast<IQuovaReportSet*>(this);
    else if (iid == IID_IQuovaReset)
        *object = static_cast<IQuovaReset*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

uint32_t TSonaris::AddRef()
{
    return ++FRefCount;
}

uint32_t TSonaris::Release()
{
    // The count starts at 0, so the first reference must come from AddRef or QueryInterface; the
    // decremented value is returned rather than read back from a deleted object.
    const uint32_t count = --FRefCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT TSonaris::GetModuleName(const char16_t** moduleName)
{
    if (!moduleName)
        return E_INVALIDARG;
    *moduleName = FModuleNameText.c_str();
    return S_OK;
}

HRESULT TSonaris::Report(uint32_t Module, int32_t ReportType, const std::string& ReportMessage, int32_t ValidationID)
{
    try {
        if (!FValidationSettingList)
            return E_FAIL;
        // Every line from the control object carries the whole-file stream id; without a settings
        // list nothing is reported and E_FAIL comes back.
        return FValidationSettingList->Report(Module, ReportType, ReportMessage, ValidationID, STREAM_ID_WHOLE_FILE);
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.Report call...");
        return E_FAIL;
    }
}

// An elementary stream needs every container probe to say no, the ADTS pre-filter to say yes
// and the MPEG-2 demultiplexer to see one AAC stream; anything else must be a container with at
// least one AAC stream.
bool TSonaris::CanValidate(const std::string& FileName)
{
    {
        // This stream only feeds the ADTS pre-filter and closes at the end of the block, before
        // the demultiplexer opens the file.
        SharedReadStream stream;
        if (!stream.Open(FileName)) {
            LogDebugMessage("tsv: Error in TSonaris.LoadFile - cannot open file.");
            return false;
        }
        int32_t mediaType = 0;
        // Short-circuit order: GetFirstESMediaType runs only for a file that no container probe
        // knows and that passes IsAAC.
        if (!IsContainerFile(FileName) && IsAAC(stream) && GetFirstESMediaType(FileName, mediaType, FModulePath) &&
            IsMediaTypeInCategory(CVDMXMediaTypes::MTC_AAC, mediaType))
            return true;
    }
    // Fallback for containers and for elementary files that failed a check above: the full
    // demultiplexer must find an AAC stream.
    std::unique_ptr<TQVDemuxEx> demux;
    try {
        demux = std::make_unique<TQVDemuxEx>(FModulePath);
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.LoadFile - cannot create qv demux class.");
        return false;
    }
    // A file the demultiplexer cannot load is refused without a log line.
    if (!demux->LoadFile(FileName))
        return false;
    switch (FindAacStream(*demux)) {
    case AacStreamSearch::Found:
        return true;
    case AacStreamSearch::NoStreamsCount:
        LogDebugMessage("tsv: Warning in TSonaris.LoadFile - cannot retrieve the streams count or in the qv demux class.");
        return false;
    case AacStreamSearch::NoStreamDetails:
        LogDebugMessage("tsv: Error in TSonaris.LoadFile - cannot get streams detals.");
        return false;
    // Streams without AAC fall through to the false return, also without a log line.
    case AacStreamSearch::None:
        break;
    }
    return false;
}

// Waits for the worker's answer; the limit is in milliseconds.
TSonaris::WaitResult TSonaris::WaitForWorker(int32_t TimeoutMs, int32_t SuccessStatus, int32_t FailureStatus)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    int32_t status = 0;
    // The status is read once before the loop so an answer already posted returns without any
    // wait.
    FAACValidationThread->GetVGThreadStatus(status);
    while (true) {
        if (status == SuccessStatus)
            return WaitResult::Success;
        if (status == FailureStatus)
            return WaitResult::Failure;
        const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start).count();
        // Only a strictly larger elapsed time ends the wait, so with a 5000 ms limit a check at
        // exactly 5000 ms still runs.
        if (TimeoutMs < elapsed)
            return WaitResult::TimedOut;
        // The extra millisecond lets the last wait reach just past the limit; each wait is capped
        // at 50 ms, so 4000 ms left sleeps 50 ms and 30 ms left sleeps 31 ms.
        const auto left = milliseconds(int64_t(TimeoutMs) - elapsed + 1);
        // Any status change wakes the wait early, including to a status that is neither answer;
        // the loop then simply checks again.
        status = FAACValidationThread->WaitForStatusChange(status, std::min<milliseconds>(left, milliseconds(50)));
    }
}

HRESULT TSonaris::LoadFile(const char16_t* fileName)
{
    try {
        const std::string name = Utf16ToUtf8(fileName);
        // An empty converted name or a file without AAC fails before any worker exists.
        if (name.empty() || !CanValidate(name))
            return E_FAIL;

        // The previous worker is destroyed, ending its thread, before a new one starts, so at most
        // one worker exists.
        FAACValidationThread.reset();
        try {
            FAACValidationThread = std::make_unique<TAACValidationThread>(FModulePath);
        } catch (...) {
            LogDebugMessage("tsv: Error in TSonaris.LoadFile - cannot create validation thread.");
            return E_FAIL;
        }
        // A negative HRESULT is a failure; on these two failures the new worker stays in place
        // until the next load or destruction.
        if (FAACValidationThread->SetQuovaReport(FQuovaReport.Get()) < 0) {
            LogDebugMessage("tsv: Error in TSonaris.LoadFile - cannot set validation report.");
            return E_FAIL;
        }
        if (FAACValidationThread->SetValidationSettingList(FValidationSettingList.get()) < 0) {
            LogDebugMessage("tsv: Error in TSonaris.LoadFile - cannot set validation settings list.");
            return E_FAIL;
        }
        // Both lines are written before the load is posted, so they appear even when loading later
        // fails or times out.
        Report(ModuleFlag, REPORT_TYPE_INFO, "Start validation at " + FormatNowText(), ValidationId::StartValidation);
        Report(ModuleFlag, REPORT_TYPE_INFO, "Loading File: " + name, ValidationId::LoadingFile);

        // A refused post drops the new worker at once, so later Play, Stop and Unload fail on the
        // null check.
        if (FAACValidationThread->LoadFile(name) < 0) {
            FAACValidationThread.reset();
            LogDebugMessage("tsv: Error in TSonaris.LoadFile - cannot load file into the validation thread.");
            return E_FAIL;
        }
        // Without an engine library the worker cannot load anything: fail at once.
        if (FFrequency == 0) {
            LogDebugMessage("tsv: Error in TSonaris.LoadFile call...");
            return E_FAIL;
        }
        // stLoadFailed returns E_FAIL with no extra line, while a timeout also writes an error
        // line.
        switch (WaitForWorker(FSonarisSettings.LOAD_FILE_TIMEOUT_MS, TAACValidationThread::stLoaded,
                              TAACValidationThread::stLoadFailed)) {
        case WaitResult::Success:
            return S_OK;
        case WaitResult::Failure:
            return E_FAIL;
        case WaitResult::TimedOut:
            LogDebugMessage("tsv: Error in TSonaris.LoadFile - timeout.");
            Report(ModuleFlag, REPORT_TYPE_ERROR, "Loading timeout.", ValidationId::LoadingTimeout);
            return E_FAIL;
        }
        return E_FAIL;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.LoadFile call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::UnloadFile()
{
    try {
        if (!FAACValidationThread)
            return E_FAIL;
        if (FAACValidationThread->UnloadFile() < 0)
            return E_FAIL;
        // On timeout the worker is kept and the unloading line goes out beside the timeout line;
        // otherwise the worker is destroyed before the unloading and finish lines.
        const WaitResult result = WaitForWorker(FSonarisSettings.UNLOAD_FILE_TIMEOUT_MS,
                                                TAACValidationThread::stUnloaded,
                                                TAACValidationThread::stUnloadFailed);
        if (result == WaitResult::TimedOut) {
            LogDebugMessage("tsv: Error in TSonaris.UnloadFile - timeout.");
            Report(ModuleFlag, REPORT_TYPE_INFO, "Unloading File.", ValidationId::UnloadingFile);
            Report(ModuleFlag, REPORT_TYPE_ERROR, "Unloading timeout.", ValidationId::UnloadingTimeout);
            return E_FAIL;
        }
        FAACValidationThread.reset();
        Report(ModuleFlag, REPORT_TYPE_INFO, "Unloading File.", ValidationId::UnloadingFile);
        Report(ModuleFlag, REPORT_TYPE_INFO, "Finish validation at " + FormatNowText(), ValidationId::FinishValidation);
        // An stUnloadFailed answer still ends the run with both lines but returns E_FAIL.
        return result == WaitResult::Success ? S_OK : E_FAIL;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.UnloadFile call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::Play()
{
    try {
        // Without a worker, or when the worker refuses the command, nothing waits.
        if (!FAACValidationThread || FAACValidationThread->Play() < 0)
            return E_FAIL;
        switch (WaitForWorker(FSonarisSettings.PLAY_TIMEOUT_MS, TAACValidationThread::stPlaying,
                              TAACValidationThread::stPlayFailed)) {
        case WaitResult::Success:
            return S_OK;
        case WaitResult::Failure:
            return E_FAIL;
        case WaitResult::TimedOut:
            LogDebugMessage("tsv: Error in TSonaris.Play - timeout.");
            Report(ModuleFlag, REPORT_TYPE_ERROR, "Play timeout.", ValidationId::PlayTimeout);
            return E_FAIL;
        }
        return E_FAIL;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.Play call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::Stop()
{
    try {
        // Same pattern as Play, with the stop limit and the stop statuses.
        if (!FAACValidationThread || FAACValidationThread->Stop() < 0)
            return E_FAIL;
        switch (WaitForWorker(FSonarisSettings.STOP_TIMEOUT_MS, TAACValidationThread::stStopped,
                              TAACValidationThread::stStopFailed)) {
        case WaitResult::Success:
            return S_OK;
        case WaitResult::Failure:
            return E_FAIL;
        case WaitResult::TimedOut:
            LogDebugMessage("tsv: Error in TSonaris.Stop - timeout.");
            Report(ModuleFlag, REPORT_TYPE_ERROR, "Stop timeout.", ValidationId::StopTimeout);
            return E_FAIL;
        }
        return E_FAIL;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.Stop call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::GetProgress(double* progress)
{
    try {
        if (!progress)
            return E_INVALIDARG;
        // Without a worker the output reads 0 but the call still fails.
        if (!FAACValidationThread) {
            *progress = 0.0;
            return E_FAIL;
        }
        double value = 0.0;
        FAACValidationThread->GetProgress(value);
        *progress = std::clamp(value, 0.0, 100.0);
        return S_OK;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.GetProgress call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::GetMediaDuration(int64_t* duration)
{
    try {
        // A null output pointer gives E_FAIL rather than E_INVALIDARG; otherwise the worker's code
        // is passed through.
        if (!FAACValidationThread || !duration)
            return E_FAIL;
        return FAACValidationThread->GetMediaDuration(*duration);
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.GetMediaDuration call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::GetMediaPosition(int64_t* position)
{
    try {
        if (!FAACValidationThread || !position)
            return E_FAIL;
        return FAACValidationThread->GetMediaPosition(*position);
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.GetMediaPosition call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::Configure(HWND windowHandle)
{
    try {
        if (!FValidationSettingList)
            return E_FAIL;
        // A host without a user interface cannot show the settings form.
        if (!CanShowValidationSettings()) {
            LogDebugMessage("tsv: Error in TSonaris.Configure - the host has no user interface.");
            return E_FAIL;
        }
        // The result is S_OK whatever the editor does with the list.
        EditValidationSettings(*FValidationSettingList, false, windowHandle);
        return S_OK;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.Configure call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::GetVideoWindowsCount(uint32_t* count)
{
    // No video output exists: the count is zeroed when a pointer is given, and the call reports
    // not implemented.
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

HRESULT TSonaris::GetVideoWindow(uint32_t, IVideoWindow** videoWindow)
{
    if (videoWindow)
        *videoWindow = nullptr;
    return E_NOTIMPL;
}

HRESULT TSonaris::SetQuovaReport(IQuovaReport* report)
{
    try {
        if (!report) {
            LogDebugMessage("tsv: Error in TSonaris.SetQuovaReport call...");
            return E_INVALIDARG;
        }
        // The stored reference keeps the sink for workers created later, while the current worker
        // and the settings list get it at once; the worker's return code is ignored.
        FQuovaReport = TInterfaceRef<IQuovaReport>(report);
        if (FAACValidationThread)
            FAACValidationThread->SetQuovaReport(report);
        if (FValidationSettingList)
            FValidationSettingList->SetQuovaReport(report);
        return S_OK;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.SetQuovaReport call...");
        return E_FAIL;
    }
}

HRESULT TSonaris::Reset()
{
    return E_NOTIMPL;
}

bool TSonaris::LoadRegistry()
{
    try {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, SettingsOrganization, SettingsApplication);
        // An unreadable store returns false and leaves all four defaults.
        if (settings.status() != QSettings::NoError)
            return false;
        settings.beginGroup(SonarisSettingsKey);
        for (const TimeoutValue& value : TimeoutValues) {
            bool ok = false;
            // contains is checked first so ok stays false for an absent key; an absent or
            // non-integer value such as "abc" keeps the default and writes it back, which
            // QSettings stores when it goes out of scope.
            const int stored = settings.contains(value.Name) ? settings.value(value.Name).toInt(&ok) : 0;
            if (ok)
                FSonarisSettings.*value.Field = stored;
            else
                settings.setValue(value.Name, FSonarisSettings.*value.Field);
        }
        settings.endGroup();
        return true;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.LoadRegistry call...");
        return false;
    }
}

bool TSonaris::SaveRegistry()
{
    try {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, SettingsOrganization, SettingsApplication);
        settings.beginGroup(SonarisSettingsKey);
        for (const TimeoutValue& value : TimeoutValues)
            settings.setValue(value.Name, FSonarisSettings.*value.Field);
        settings.endGroup();
        // sync forces the write now; its status is not checked, so true only means nothing threw.
        settings.sync();
        return true;
    } catch (...) {
        LogDebugMessage("tsv: Error in TSonaris.SaveRegistry call...");
        return false;
    }
}
