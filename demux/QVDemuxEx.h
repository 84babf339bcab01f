#pragma once
#include "Buffer.h"
#include "QvDemux.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Opens a container with whichever library accepts it and runs the library's delivery of one
// stream on a worker thread into a bounded buffer, from which the consumer pulls with ReadData.
class TQVDemuxEx {
public:
    static constexpr int32_t BufferSize = 10485760;

    // LibraryPath: folder holding the demultiplexer libraries; empty for the running program's folder.
    explicit TQVDemuxEx(std::string LibraryPath = "");
    ~TQVDemuxEx();
    TQVDemuxEx(const TQVDemuxEx&) = delete;
    TQVDemuxEx& operator=(const TQVDemuxEx&) = delete;

    bool LoadFile(const std::string& FileName);
    bool UnloadFile();
    bool GetStreamsCount(int32_t& pCount);
    bool GetStreamMediaType(int32_t nIndex, int32_t& pProgramID, int32_t& pStreamMediaType, int32_t& pStreamID);
    bool StartDemultiplexingStream(int32_t nIndex);
    // Bytes copied into Data (at most Size); 0 once the delivery has ended and the buffer is drained.
    int32_t ReadData(uint8_t* Data, int32_t Size);
    bool StopDemultiplexing();

    // The container kind that accepted the file ("" when none is open).
    std::string OpenedLibraryName() const;
    // The library reported a failure for the last delivery (as opposed to its end or an abort).
    bool LastDeliveryFailed();

private:
    enum : int32_t { cmdIdle = 0, cmdDeliver = 1, cmdStop = -1 };

    static int32_t SendDataFunc(void* pOwner, const uint8_t* pData, int32_t nSize);
    int32_t AcceptData(const uint8_t* pData, int32_t nSize);
    void Execute();

    std::string FLibraryPath;
    std::unique_ptr<TQvDemux> FQvDemux;
    std::mutex FCriticalSection;             // guards FBuffer and the command state below
    std::condition_variable FCommandChanged; // worker and stop wait on it
    std::condition_variable FDataAdded;      // the reader waits on it
    std::condition_variable FRoomMade;       // the delivery callback waits on it
    TBuffer FBuffer;
    int32_t FDemuxStreamIndex = 0;
    int32_t FCommand = cmdIdle;
    bool FCommandTaken = false; // the worker has passed the start command to the library
    bool FEndOfStream = true;   // nothing is being delivered
    bool FExitEvent = false;
    bool FDeliveryFailed = false;
    std::thread FThread;
};
