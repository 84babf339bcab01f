#pragma once
#include "AACMapper.h"
#include "InterfaceRef.h"
#include "QVDemuxEx.h"
#include "QuovaControlInterface.h"
#include "SharedReadStream.h"
#include "ValidationModuleUtils.h"
#include "qv_tessaly_class.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TValidationSettingList;

// The plug-in's worker: loads a file, feeds it chunk by chunk to the engine, turns the engine's
// entries into report lines and ends each stream with counts and statistics. The control object
// drives it through a command word and watches its status word.
class TAACValidationThread {
public:
    static constexpr int32_t TempBufferSize = 1048576;
    static constexpr uint32_t ModuleFlag = SonarisModuleFlag;

    enum Command : int32_t { cmdNone = 0, cmdLoad = 1, cmdUnload = 2, cmdPlay = 3, cmdStop = 4 };
    enum Status : int32_t {
        stIdle = 0,
        stLoaded = 101,
        stUnloaded = 102,
        stPlaying = 103,
        stStopped = 104,
        stLoadFailed = 201,
        stUnloadFailed = 202,
        stPlayFailed = 203,
        stStopFailed = 204
    };

    // HostFolder: where the engine and the demultiplexer libraries are found.
    explicit TAACValidationThread(std::string HostFolder);
    ~TAACValidationThread(); // ends the command loop (and a run) and waits for the thread
    TAACValidationThread(const TAACValidationThread&) = delete;
    TAACValidationThread& operator=(const TAACValidationThread&) = delete;

    // Requests: each waits until the previous command has been taken up, then posts its own.
    // A request to a worker whose thread has ended is refused with E_FAIL.
    HRESULT LoadFile(const std::string& FileName);
    HRESULT UnloadFile();
    HRESULT Play();
    HRESULT Stop();

    HRESULT GetVGThreadStatus(int32_t& Status) const;
    // Waits until the status differs from Seen or MaxWait has passed; returns the status then.
    int32_t WaitForStatusChange(int32_t Seen, std::chrono::milliseconds MaxWait);
    HRESULT GetProgress(double& Progress);
    HRESULT GetMediaDuration(int64_t& Duration);
    HRESULT GetMediaPosition(int64_t& Position);
    HRESULT SetQuovaReport(IQuovaReport* Report);
    HRESULT SetValidationSettingList(TValidationSettingList* List);
    HRESULT ReportFunction(uint32_t Module, int32_t ReportType, const std::string& ReportMessage, int32_t ValidationID,
                           int32_t StreamID);

    // Ends the command loop; any request after it is refused.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }

private:
    HRESULT PostCommand(int32_t Command, const char* RequestName, const std::string* FileName);
    void SetStatus(int32_t Status);
    void ClearCommand();
    void AcknowledgeStop();
    bool ExitRequested();
    bool StopRequested();
    void Execute();
    bool ThrdLoad();
    void ThrdUnload();
    void ThrdPlay();
    void ThrdPlayDemux();
    void SetProgress(double Progress);
    void ThrdPlayInitialInfoShow(int32_t StreamID, bool& Shown);
    void ReportADTS(int32_t StreamID);
    void ThrdPlayReportShow(int32_t StreamID, int32_t& LastReported, int32_t& CorruptedFrames);
    void ReportSummary(int32_t StreamID, int32_t CorruptedFrames, bool ElementaryStream);
    std::string CorruptedFrameLine(uint32_t Index, int32_t Frame, int64_t Offset);
    std::string TagLine(uint32_t Index, int32_t Size, double TimestampSeconds, int64_t Offset);
    void ReportStatistics(int32_t StreamID);

    std::string FHostFolder;
    mutable std::mutex FSignalLock; // with FSignal: wakes the loop on a command and waiters on a status
    std::condition_variable FSignal;
    bool FExitEvent = false;
    std::mutex FCriticalSection; // guards FDuration, FPosition, FProgress
    int64_t FDuration = 0;
    int64_t FPosition = 0;
    std::atomic<int32_t> FCommand{cmdNone};
    std::atomic<int32_t> FStatus{stIdle};
    std::string FParamFileName;
    double FProgress = 0.0;
    TInterfaceRef<IQuovaReport> FQuovaReport;
    std::unique_ptr<SharedReadStream> FFileStream;
    TValidationSettingList* FValidationSettingList = nullptr;
    std::unique_ptr<Tqv_tessaly_class> Fqv_tessaly_class;
    std::unique_ptr<std::array<uint8_t, TempBufferSize>> FTempBuffer;
    std::unique_ptr<TQVDemuxEx> FQVDemuxEx;
    int64_t FFileSize = 0;
    std::unique_ptr<TAACMapperThread> FAACMapThread;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};
