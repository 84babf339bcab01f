/*
 * Runs AAC validation on a worker thread that is driven by commands. Callers post load, unload,
 * play or stop through PostCommand, which waits until the previous command is taken up and then
 * sets FCommand and FStatus under FSignalLock. Execute waits on FSignal, runs the matching Thrd
 * method, publishes a status and clears the command. A load leaves either FFileStream (an
 * elementary AAC file) or FQVDemuxEx (a container) set, and a play feeds chunks to
 * Fqv_tessaly_class and a TAACMapperThread. Reports go through FValidationSettingList, and
 * progress, duration and position sit behind FCriticalSection.
 */
#include "AACValidationThread.h"

#include "AACUtils.h"
#include "AacStreamSearch.h"
#include "ContainerFile.h"
#include "AdtsFieldTree.h"
#include "CVDMXMediaTypes.h"
#include "LogDebugMessage.h"
#include "StreamTags.h"
#include "ValidationIds.h"
#include "ValidationSettingList.h"
#include "ValidationTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Kbps(double BitRate)
{
    // Rounds to whole kbps. Example: 127600 → 127.6 → "128 kbps".
    return std::to_string(static_cast<long long>(std::nearbyint(BitRate / 1000.0))) + " kbps";
}

} // namespace

TAACValidationThread::TAACValidationThread(std::string HostFolder)
    : FHostFolder(std::move(HostFolder)), FTempBuffer(std::make_unique<std::array<uint8_t, TempBufferSize>>())
{
    // The worker starts at once and sleeps in Execute until a command or the exit event arrives.
    // FTempBuffer is a heap block reused for every chunk.
    FThread = std::thread([this] { Execute(); });
}

TAACValidationThread::~TAACValidationThread()
{
    // The worker is joined before any member is released, so no member is freed while the worker
    // may still use it.
    Terminate();
    FAACMapThread.reset();
    if (Fqv_tessaly_class && Fqv_tessaly_class->IsBound())
        Fqv_tessaly_class->UninitializeValidator();
    Fqv_tessaly_class.reset();
    FQVDemuxEx.reset();
    FFileStream.reset();
}

void TAACValidationThread::Terminate()
{
    {
        std::lock_guard lock(FSignalLock);
        // The flag is set under FSignalLock so that a waiter testing its predicate cannot miss the
        // notify that follows.
        FExitEvent = true;
    }
    FSignal.notify_all();
    // Joining from the worker itself would throw, and after the first join the thread is no longer
    // joinable, so a second Terminate only sets the flag again.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

bool TAACValidationThread::ExitRequested()
{
    std::lock_guard lock(FSignalLock);
    return FExitEvent;
}

bool TAACValidationThread::StopRequested()
{
    // Play loops poll this between chunks. Exit counts as a stop, so destruction ends a run.
    return FCommand.load() == cmdStop || ExitRequested();
}

void TAACValidationThread::ClearCommand()
{
    {
        std::lock_guard lock(FSignalLock);
        // The store is under the lock so that PostCommand, waiting for cmdNone, sees it before the
        // notify.
        FCommand.store(cmdNone);
    }
    FSignal.notify_all();
}

// A run that sees a stop answers it itself; one ended by the exit event leaves the word alone.
void TAACValidationThread::AcknowledgeStop()
{
    if (FCommand.load() != cmdStop)
        return;
    SetStatus(stStopped);
    ClearCommand();
}

void TAACValidationThread::SetStatus(int32_t Status)
{
    {
        std::lock_guard lock(FSignalLock);
        // The store is under the lock so that WaitForStatusChange cannot miss the change.
        FStatus.store(Status);
    }
    FSignal.notify_all();
}

HRESULT TAACValidationThread::PostCommand(int32_t Command, const char* RequestName, const std::string* FileName)
{
    try {
        std::unique_lock lock(FSignalLock);
        // The previous command must have been taken up; a worker whose loop has ended never will.
        FSignal.wait(lock, [this] { return FCommand.load() == cmdNone || FTerminated.load(); });
        // FTerminated is set when Execute leaves its loop, so no later command can be served.
        if (FTerminated.load()) {
            LogDebugMessage(std::string("tsv: Error in TAACValidationThread.") + RequestName +
                            " - validation thread has ended.");
            return E_FAIL;
        }
        if (FileName)
            FParamFileName = *FileName;
        // FStatus holds the command's own value until the worker replaces it with a st* status.
        // Pollers can therefore tell that the request is pending.
        FStatus.store(Command);
        FCommand.store(Command);
        // Unlocking before the notify keeps the woken worker from blocking again at once on the
        // lock.
        lock.unlock();
        FSignal.notify_all();
        return S_OK;
    } catch (...) {
        LogDebugMessage(std::string("tsv: Error in TAACValidationThread.") + RequestName + " call...");
        return E_FAIL;
    }
}

HRESULT TAACValidationThread::LoadFile(const std::string& FileName)
{
    return PostCommand(cmdLoad, "LoadFile", &FileName);
}

HRESULT TAACValidationThread::UnloadFile()
{
    return PostCommand(cmdUnload, "UnloadFile", nullptr);
}

HRESULT TAACValidationThread::Play()
{
    return PostCommand(cmdPlay, "Play", nullptr);
}

HRESULT TAACValidationThread::Stop()
{
    return PostCommand(cmdStop, "Stop", nullptr);
}

HRESULT TAACValidationThread::GetVGThreadStatus(int32_t& Status) const
{
    Status = FStatus.load();
    return S_OK;
}

int32_t TAACValidationThread::WaitForStatusChange(int32_t Seen, std::chrono::milliseconds MaxWait)
{
    std::unique_lock lock(FSignalLock);
    // Returns on a status change, on termination, or after MaxWait, always with the current
    // status. The caller compares it with Seen.
    FSignal.wait_for(lock, MaxWait, [&] { return FStatus.load() != Seen || FTerminated.load(); });
    return FStatus.load();
}

HRESULT TAACValidationThread::GetProgress(double& Progress)
{
    try {
        std::lock_guard lock(FCriticalSection);
        Progress = FProgress;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT TAACValidationThread::GetMediaDuration(int64_t& Duration)
{
    try {
        std::lock_guard lock(FCriticalSection);
        Duration = FDuration;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT TAACValidationThread::GetMediaPosition(int64_t& Position)
{
    try {
        std::lock_guard lock(FCriticalSection);
        Position = FPosition;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT TAACValidationThread::SetQuovaReport(IQuovaReport* Report)
{
    if (!Report) {
        LogDebugMessage("tsv: Error in TAACValidationThread.SetQuovaReport - invalid argument.");
        return E_INVALIDARG;
    }
    FQuovaReport = TInterfaceRef<IQuovaReport>(Report);
    return S_OK;
}

HRESULT TAACValidationThread::SetValidationSettingList(TValidationSettingList* List)
{
    if (!List)
        return E_INVALIDARG;
    FValidationSettingList = List;
    return S_OK;
}

HRESULT TAACValidationThread::ReportFunction(uint32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                             int32_t ValidationID, int32_t StreamID)
{
    // Without a setting list, the report is dropped with E_FAIL. The play paths ignore this
    // result.
    if (!FValidationSettingList)
        return E_FAIL;
    return FValidationSettingList->Report(Module, ReportType, ReportMessage, ValidationID, StreamID);
}

void TAACValidationThread::SetProgress(double Progress)
{
    std::lock_guard lock(FCriticalSection);
    FProgress = Progress;
}

void TAACValidationThread::Execute()
{
    try {
        while (true) {
            {
                std::unique_lock lock(FSignalLock);
                // Exit is checked before the command, so a pending command is dropped on exit.
                FSignal.wait(lock, [this] { return FExitEvent || FCommand.load() != cmdNone; });
                if (FExitEvent)
                    break;
            }
            switch (FCommand.load()) {
            case cmdLoad: {
                const bool loaded = ThrdLoad();
                // The status is published before ClearCommand, so a caller that sees cmdNone also
                // sees the load result.
                SetStatus(loaded ? stLoaded : stLoadFailed);
                break;
            }
            case cmdUnload:
                ThrdUnload();
                SetStatus(stUnloaded);
                break;
            case cmdPlay:
                SetStatus(stPlaying);
                // The command is cleared before playing so that a Stop can be posted during the
                // run. Otherwise PostCommand would block until the play ended.
                ClearCommand();
                if (FFileStream)
                    ThrdPlay();
                else if (FQVDemuxEx)
                    ThrdPlayDemux();
                // Skipping the ClearCommand below keeps a Stop posted near the end of a run. The
                // loop then handles it as cmdStop.
                continue;
            case cmdStop:
                SetStatus(stStopped);
                break;
            default:
                break;
            }
            ClearCommand();
        }
    } catch (...) {
        LogDebugMessage("tsv: Error in TAACValidationThread.Execute call...");
    }
    {
        std::lock_guard lock(FSignalLock);
        // FTerminated is set on every way out, including an exception, so waiters in PostCommand
        // and WaitForStatusChange are released.
        FTerminated.store(true);
    }
    FSignal.notify_all();
}

bool TAACValidationThread::ThrdLoad()
{
    try {
        {
            std::lock_guard lock(FCriticalSection);
            // Counters are zeroed first, so a failed load leaves no old values behind.
            FDuration = 0;
            FPosition = 0;
            FProgress = 0.0;
        }
        FFileStream.reset();
        auto stream = std::make_unique<SharedReadStream>();
        if (!stream->Open(FParamFileName)) {
            LogDebugMessage("tsv: Error in TAACValidationThread.ThrdLoad - cannot open file.");
            return false;
        }
        // FFileSize is measured once here. Both play paths use it for progress, and ThrdPlay also
        // uses it to detect the end, even if the file grows later.
        FFileSize = stream->Size();
        FFileStream = std::move(stream);

        Fqv_tessaly_class.reset();
        Fqv_tessaly_class = std::make_unique<Tqv_tessaly_class>();
        // A new validator is made for each load. If it cannot be set up, the stream is dropped
        // too, so neither play path can run.
        if (Fqv_tessaly_class->InitializeLib(FHostFolder) != 0 || Fqv_tessaly_class->InitializeValidator() != 0) {
            Fqv_tessaly_class.reset();
            FFileStream.reset();
            LogDebugMessage("tsv: Error in TAACValidationThread.ThrdLoad - cannot initialize aac validation class.");
            return false;
        }

        // Only a file that IsContainerFile rejects and IsAAC accepts is played directly. Execute
        // picks ThrdPlay or ThrdPlayDemux by which of FFileStream and FQVDemuxEx is set, so the
        // stream is dropped before the demux path.
        if (!IsContainerFile(FParamFileName) && IsAAC(*FFileStream))
            return true;

        FFileStream.reset();
        auto fail = [this](const char* line) {
            if (line)
                LogDebugMessage(line);
            Fqv_tessaly_class.reset();
            FQVDemuxEx.reset();
            return false;
        };
        FQVDemuxEx.reset();
        FQVDemuxEx = std::make_unique<TQVDemuxEx>(FHostFolder);
        if (!FQVDemuxEx->LoadFile(FParamFileName))
            return fail("tsv: Error in TAACValidationThread.ThrdLoad - cannot load file in the qv demux class.");
        switch (FindAacStream(*FQVDemuxEx)) {
        case AacStreamSearch::Found:
            return true;
        case AacStreamSearch::NoStreamsCount:
            return fail("tsv: Warning in TAACValidationThread.ThrdLoad - cannot retrieve the streams count or in the "
                        "qv demux class.");
        case AacStreamSearch::NoStreamDetails:
            return fail("tsv: Error in TAACValidationThread.ThrdLoad - cannot get streams detals.");
        case AacStreamSearch::None:
            break;
        }
        // When no AAC stream is found, the load fails without logging.
        return fail(nullptr);
    } catch (...) {
        LogDebugMessage("tsv: Error in TAACValidationThread.ThrdLoad call...");
        Fqv_tessaly_class.reset();
        FQVDemuxEx.reset();
        FFileStream.reset();
        return false;
    }
}

void TAACValidationThread::ThrdUnload()
{
    try {
        // A failed uninitialize is logged, but the unload still goes on.
        if (Fqv_tessaly_class && Fqv_tessaly_class->UninitializeValidator() != 0)
            LogDebugMessage(
                "tsv: Error in TAACValidationThread.Execute - error calling qv_tessaly_class.FUninitializeValidatorFunction.");
        FFileSize = 0;
        Fqv_tessaly_class.reset();
        FQVDemuxEx.reset();
        FFileStream.reset();
        std::lock_guard lock(FCriticalSection);
        FDuration = 0;
        FPosition = 0;
        FProgress = 0.0;
    } catch (...) {
        LogDebugMessage("tsv: Error in TAACValidationThread.ThrdUnload call...");
    }
}

void TAACValidationThread::ThrdPlay()
{
    try {
        // Rewinding lets a file that is played again be read from its start.
        FFileStream->Seek(0);
        int32_t corruptedFrames = 0;
        int32_t lastReported = -1;
        bool infoShown = false;
        int64_t bytesFed = 0;

        // The mapper maps the chunks the engine is fed, so the file is read once. The trailing tags
        // are not mapped, as a mapper reading the file leaves them out.
        FAACMapThread.reset();
        // A mapper that cannot be created does not stop validation. Only the ADTS details and the
        // statistics are then missing.
        try {
            FAACMapThread = std::make_unique<TAACMapperThread>();
        } catch (...) {
            LogDebugMessage("Error in TAACValidationThread.ThrdPlay - cannot create mapper.");
        }
        const int64_t tagsStart = TrailingTagsOffset(*FFileStream);
        const auto map = [this, tagsStart](const uint8_t* Data, int64_t Start, int64_t Size, bool EndOfStream) {
            if (!FAACMapThread)
                return;
            // Clamps the chunk to the bytes before the trailing tags. Example: tagsStart 1000,
            // Start 960, Size 64 → 40 bytes are mapped. A chunk that lies wholly past the tags
            // maps 0 bytes but still passes EndOfStream.
            const int64_t stream = std::clamp<int64_t>(tagsStart - Start, 0, Size);
            FAACMapThread->AddMemoryBlock(Data, int32_t(stream), EndOfStream);
        };

        uint8_t* buffer = FTempBuffer->data();
        bool stopped = false;
        while (true) {
            const int64_t n = FFileStream->Read(buffer, TempBufferSize);
            // The chunk's start offset is taken before bytesFed advances.
            const int64_t start = bytesFed;
            if (n > 0)
                bytesFed += n;
            // The run ends on a failed or empty read, or after the chunk that reaches the size
            // measured at load.
            const bool endOfStream = n <= 0 || bytesFed >= FFileSize;
            if (n > 0)
                Fqv_tessaly_class->AddData(buffer, int32_t(n), endOfStream);
            else
                Fqv_tessaly_class->AddData(nullptr, 0, true);
            map(buffer, start, std::max<int64_t>(n, 0), endOfStream);
            // Example: 4096 of 16384 bytes → 25. A size of 0 or less reports 100.
            SetProgress(FFileSize > 0 ? 100.0 * double(bytesFed) / double(FFileSize) : 100.0);
            if (StopRequested()) {
                AcknowledgeStop();
                // stopped is set only if the file had more to read, which starts the mapping-only
                // pass below.
                stopped = !endOfStream;
                break;
            }
            // Info and reports are polled after each chunk, so lines appear while the file is
            // being read.
            ThrdPlayInitialInfoShow(STREAM_ID_WHOLE_FILE, infoShown);
            ThrdPlayReportShow(STREAM_ID_WHOLE_FILE, lastReported, corruptedFrames);
            if (endOfStream)
                break;
        }

        // The summary is reported even after a stop.
        ReportSummary(STREAM_ID_WHOLE_FILE, corruptedFrames, true);
        // A stop does not shorten the statistics: the rest of the file is mapped, not validated.
        while (stopped && FAACMapThread && !FAACMapThread->Finished() && !ExitRequested()) {
            const int64_t n = FFileStream->Read(buffer, TempBufferSize);
            const int64_t start = bytesFed;
            if (n > 0)
                bytesFed += n;
            map(buffer, start, std::max<int64_t>(n, 0), n <= 0 || bytesFed >= FFileSize);
        }
        // Statistics need a finished mapper. When the run ends because the exit event was set,
        // nothing is logged.
        if (FAACMapThread && FAACMapThread->Finished())
            ReportStatistics(STREAM_ID_WHOLE_FILE);
        else if (FAACMapThread && !ExitRequested())
            LogDebugMessage("Error in TAACValidationThread.ThrdPlay - AACMapper ended without finishing.");
        FAACMapThread.reset();
    } catch (...) {
        LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlay call...");
        FAACMapThread.reset();
    }
}

void TAACValidationThread::ThrdPlayDemux()
{
    try {
        int32_t count = 0;
        // If the count fails, no mapper is created and nothing is reported.
        if (!FQVDemuxEx->GetStreamsCount(count)) {
            LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlayDemux - cannot retrieve streams count.");
            return;
        }
        FAACMapThread = std::make_unique<TAACMapperThread>();
        int64_t bytesFed = 0;
        uint8_t* buffer = FTempBuffer->data();
        for (int32_t index = 0; index < count; ++index) {
            int32_t programID = 0, mediaType = 0, streamID = 0;
            if (!FQVDemuxEx->GetStreamMediaType(index, programID, mediaType, streamID)) {
                LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlayDemux - cannot retrieve stream parameters.");
                FAACMapThread.reset();
                return;
            }
            // Streams whose media type is not in the AAC category are skipped.
            if (!IsMediaTypeInCategory(CVDMXMediaTypes::MTC_AAC, mediaType))
                continue;
            ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "AAC Stream Index to Validate : " + std::to_string(index),
                           ValidationId::StreamIndexToValidate, streamID);
            ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "AAC Program ID to Validate : " + std::to_string(programID),
                           ValidationId::ProgramIdToValidate, streamID);
            ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "AAC Stream ID to Validate : " + std::to_string(streamID),
                           ValidationId::StreamIdToValidate, streamID);

            FQVDemuxEx->StartDemultiplexingStream(index);
            int32_t corruptedFrames = 0;
            int32_t lastReported = -1;
            bool infoShown = false;
            while (true) {
                const int32_t n = FQVDemuxEx->ReadData(buffer, TempBufferSize);
                // Any read result of 0 or less ends the current stream.
                const bool endOfStream = n <= 0;
                if (endOfStream)
                    Fqv_tessaly_class->AddData(nullptr, 0, true);
                else
                    Fqv_tessaly_class->AddData(buffer, n, false);
                if (FAACMapThread)
                    FAACMapThread->AddMemoryBlock(buffer, endOfStream ? 0 : n, endOfStream);
                if (n > 0)
                    bytesFed += n;
                // FFileSize is still the container's size from load, so progress compares demuxed
                // payload bytes with the whole file. It is capped at 100.
                if (!endOfStream && FFileSize > 0)
                    SetProgress(std::min(100.0, 100.0 * double(bytesFed) / double(FFileSize)));
                // Breaking here does not acknowledge the stop. The check after the summary does
                // that, so a stopped stream still gets its summary.
                if (StopRequested())
                    break;
                ThrdPlayInitialInfoShow(index, infoShown);
                ThrdPlayReportShow(index, lastReported, corruptedFrames);
                if (endOfStream)
                    break;
            }

            ReportSummary(streamID, corruptedFrames, false);
            if (FAACMapThread) {
                if (!FAACMapThread->Finished())
                    LogDebugMessage("Error in TAACValidationThread.ThrdPlayDemux - AACMapper not finished.");
                else
                    ReportStatistics(streamID);
            }
            FAACMapThread.reset();
            // The validator is reset between streams, so its counts and reports do not carry over
            // to the next stream.
            if (Fqv_tessaly_class->ResetValidator() != 0)
                LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlayDemux - cannot reset the validator.");
            if (StopRequested()) {
                AcknowledgeStop();
                break;
            }
        }
        // Progress is set to 100 even after a stop.
        SetProgress(100.0);
        if (!FQVDemuxEx->StopDemultiplexing())
            LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlayDemux - cannot stop stream demultiplexing.");
    } catch (...) {
        LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlayDemux call...");
        FAACMapThread.reset();
    }
}

void TAACValidationThread::ThrdPlayInitialInfoShow(int32_t StreamID, bool& Shown)
{
    if (Shown)
        return;
    try {
        int32_t profile = 0, frequency = 0, channels = 0;
        // A nonzero result leaves Shown false, so the next chunk tries again. Once it is shown, it
        // is never shown again in this run.
        if (Fqv_tessaly_class->GetInitialParameters(profile, frequency, channels) != 0)
            return;
        Shown = true;
        ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Audio Profile : " + GetAACProfileName(profile), ValidationId::AudioProfile, StreamID);
        ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Audio Frequency : " + std::to_string(frequency) + "Hz", ValidationId::AudioFrequency,
                       StreamID);
        ReportFunction(ModuleFlag, REPORT_TYPE_INFO,
                       "Audio Channels Configuration : " + GetAACChannelConfigurationName(channels), ValidationId::AudioChannels, StreamID);
        // ADTS details are tried only at this one moment. A mapper with no frame yet yields none
        // for the whole run.
        ReportADTS(StreamID);
    } catch (...) {
        LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlayInitialInfoShow call...");
    }
}

void TAACValidationThread::ReportADTS(int32_t StreamID)
{
    try {
        if (!FAACMapThread)
            return;
        const Tadts_frame first = FAACMapThread->FirstADTS();
        // A zero syncword is taken as no first frame, and nothing is reported.
        if (first.adts_fixed_header.syncword == 0)
            return;
        for (const TAdtsFieldLine& line : FlattenAdtsFieldTree(BuildAdtsFieldTree(first, true))) {
            try {
                ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "ADTS: " + RemoveMultipleSpaces(line.Text), ValidationId::InitialFrame,
                               StreamID);
            } catch (...) {
                LogDebugMessage("Error in TAACValidationThread.ReportTreeViewNodes call...");
            }
        }
    } catch (...) {
        LogDebugMessage("Error in TAACValidationThread.ReportADTS call...");
    }
}

void TAACValidationThread::ThrdPlayReportShow(int32_t StreamID, int32_t& LastReported, int32_t& CorruptedFrames)
{
    int32_t count = 0;
    if (Fqv_tessaly_class->GetCorruptedFramesCount(count) != 0)
        return;
    // LastReported is the index of the last report already sent, so only new ones are fetched.
    // Example: LastReported 2 and count 5 → indices 3 and 4, then LastReported becomes 4.
    for (int32_t index = LastReported + 1; index < count; ++index) {
        try {
            int32_t frame = 0, type = -1, param1 = 0;
            double param2 = 0.0;
            int64_t offset = 0;
            // A report that cannot be read is skipped and never retried, since LastReported still
            // moves past it.
            if (Fqv_tessaly_class->GetCorruptedFramesReport(uint32_t(index), frame, type, param1, param2, offset) != 0)
                continue;
            const std::string at = " at Frame # " + std::to_string(frame) + " at Offset 0x" + FormatOffsetHex(offset);
            const std::string p1 = std::to_string(param1);
            switch (type) {
            case CORRUPTED_FRAME:
                // Only CORRUPTED_FRAME reports add to the count that ReportSummary prints.
                ++CorruptedFrames;
                ReportFunction(ModuleFlag, REPORT_TYPE_ERROR, CorruptedFrameLine(uint32_t(index), frame, offset), ValidationId::CorruptedFrame,
                               StreamID);
                break;
            case CHANGING_PROTECTION:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING, "Changed Protection Bit : " + p1 + at, ValidationId::ChangingProtection, StreamID);
                break;
            case CHANGING_PROFILE:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING,
                               "Changing Audio Profile : " + GetAACProfileName(param1) + at, ValidationId::ChangingProfile, StreamID);
                break;
            case CHANGING_FREQUENCY:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING, "Changing Audio Frequency : " + p1 + "Hz" + at, ValidationId::ChangingFrequency,
                               StreamID);
                break;
            case VALID_CHANNELS:
                ReportFunction(ModuleFlag, REPORT_TYPE_ERROR, "Invalid Audio Channels : " + p1 + at, ValidationId::InvalidChannels, StreamID);
                break;
            case CHANGING_CHANNELS:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING,
                               "Changing Audio Channels : " + GetAACChannelConfigurationName(param1) + at, ValidationId::ChangingChannels,
                               StreamID);
                break;
            case CHANGING_COPYRIGHT:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING, "Changed Copyright Bit : " + p1 + at, ValidationId::ChangingCopyright, StreamID);
                break;
            case CHANGING_HOME:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING, "Changed Home Bit : " + p1 + at, ValidationId::ChangingHome, StreamID);
                break;
            case JUNK_AT_THE_END:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING, "Junk At The End Of File : " + p1 + " bytes", ValidationId::JunkAtTheEnd,
                               StreamID);
                break;
            case JUNK_BYTES:
                ReportFunction(ModuleFlag, REPORT_TYPE_WARNING,
                               "Junk : " + p1 + " bytes in Frame # " + std::to_string(frame) + " at Offset 0x" +
                                   FormatOffsetHex(offset),
                               ValidationId::Junk, StreamID);
                break;
            case MEDIA_TAG:
                // For a tag report, param1 is passed on as the size and param2 as the timestamp in
                // seconds.
                ReportFunction(ModuleFlag, REPORT_TYPE_INFO, TagLine(uint32_t(index), param1, param2, offset), ValidationId::TagInformation,
                               StreamID);
                break;
            default:
                break;
            }
        } catch (...) {
            LogDebugMessage("tsv: Error in TAACValidationThread.ThrdPlayReportShow call...");
        }
    }
    if (count > LastReported + 1)
        LastReported = count - 1;
}

// "Tag : ID3v2 73 bytes at Offset 0x...", with the HLS segment's timestamp where the tag has one.
std::string TAACValidationThread::TagLine(uint32_t Index, int32_t Size, double TimestampSeconds, int64_t Offset)
{
    std::string format;
    // The tag's format comes from the reason text at the same index. The call's result is ignored,
    // and an empty format falls back to "tag".
    Fqv_tessaly_class->GetCorruptedFrameReason(Index, format);
    std::string line = "Tag : " + (format.empty() ? std::string("tag") : format) + " " + std::to_string(Size) +
                       " bytes at Offset 0x" + FormatOffsetHex(Offset);
    // A negative timestamp means the tag has none, and nothing is added.
    if (TimestampSeconds >= 0.0) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.6f", TimestampSeconds);
        line += std::string(", HLS timestamp ") + seconds + " s";
    }
    return line;
}

// "Corrupted Frame # N", with the frame's offset and the decoder's reason so that the line says
// which bytes failed and why.
std::string TAACValidationThread::CorruptedFrameLine(uint32_t Index, int32_t Frame, int64_t Offset)
{
    std::string line = "Corrupted Frame # " + std::to_string(Frame) + " at Offset 0x" + FormatOffsetHex(Offset);
    std::string reason;
    // The reason is added only when the call succeeds and returns text.
    if (Fqv_tessaly_class->GetCorruptedFrameReason(Index, reason) == 0 && !reason.empty())
        line += " : " + reason;
    return line;
}

void TAACValidationThread::ReportSummary(int32_t StreamID, int32_t CorruptedFrames, bool ElementaryStream)
{
    int32_t count = 0;
    if (Fqv_tessaly_class->GetParsedFramesCount(count) == 0)
        ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Audio Parsed Frames Count : " + std::to_string(count), ValidationId::ParsedFramesCount,
                       StreamID);
    if (Fqv_tessaly_class->GetDecodedFramesCount(count) == 0)
        ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Audio Decoded Frames Count : " + std::to_string(count), ValidationId::DecodedFramesCount,
                       StreamID);
    const auto countType = [ElementaryStream](int32_t Count) {
        // In a run over an elementary stream, a nonzero corrupted or error count is reported as an
        // error. In a demux run it is always info.
        return ElementaryStream && Count != 0 ? REPORT_TYPE_ERROR : REPORT_TYPE_INFO;
    };
    ReportFunction(ModuleFlag, countType(CorruptedFrames),
                   "Audio Corrupted Frames Count : " + std::to_string(CorruptedFrames), ValidationId::CorruptedFramesCount, StreamID);
    if (Fqv_tessaly_class->GetTotalFramesWithErrorsCount(count) == 0)
        ReportFunction(ModuleFlag, countType(count), "Audio Total Frames With Errors Count : " + std::to_string(count),
                       ValidationId::FramesWithErrorsCount, StreamID);
}

void TAACValidationThread::ReportStatistics(int32_t StreamID)
{
    TFrameAnalysis analysis{};
    // Statistics need the mapper's frame analysis to succeed. Otherwise nothing is reported.
    if (!FAACMapThread || !FAACMapThread->AnalyzeFrames(analysis))
        return;
    ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Average bitrate: " + Kbps(analysis.AvgBitRate), ValidationId::AverageBitrate, StreamID);
    ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Minimum bitrate: " + Kbps(analysis.MinBitRate), ValidationId::MinimumBitrate, StreamID);
    ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Maximum bitrate: " + Kbps(analysis.MaxBitRate), ValidationId::MaximumBitrate, StreamID);
    ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Average framesize: " + std::to_string(analysis.AvgFrameSize) + " bytes",
                   ValidationId::AverageFramesize, StreamID);
    ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Minimum framesize: " + std::to_string(analysis.MinFrameSize) + " bytes",
                   ValidationId::MinimumFramesize, StreamID);
    ReportFunction(ModuleFlag, REPORT_TYPE_INFO, "Maximum framesize: " + std::to_string(analysis.MaxFrameSize) + " bytes",
                   ValidationId::MaximumFramesize, StreamID);
    char duration[128];
    // The duration appears both with two decimals and as FormatDurationText's text.
    std::snprintf(duration, sizeof duration, "Stream duration: %.2f seconds [%s]", analysis.TotalDuration,
                  FormatDurationText(analysis.TotalDuration).c_str());
    ReportFunction(ModuleFlag, REPORT_TYPE_INFO, duration, ValidationId::FileDuration, StreamID);
}
