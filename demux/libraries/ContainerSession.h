#pragma once
#include "ContainerKind.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;

// One container file opened with libavformat: its stream list, and delivery of one stream's
// payload (AAC always as ADTS) to a sink.
class ContainerSession {
public:
    struct StreamInfo {
        int32_t ProgramID;
        int32_t StreamID;
        int32_t MediaType;
    };
    // Receives delivered bytes; a non-zero result ends the delivery with an error.
    using Sink = std::function<int32_t(const uint8_t* data, int32_t size)>;

    // nullptr when the file cannot be opened or is not of the kind.
    static std::unique_ptr<ContainerSession> Open(const std::string& fileName, ContainerKind kind);
    ~ContainerSession();

    const std::vector<StreamInfo>& Streams() const { return streams_; }

    // 0 when the stream was delivered completely or the delivery was aborted.
    int32_t Deliver(int32_t index, const Sink& sink);
    void SetAbort(bool abort) { abort_ = abort; }

private:
    ContainerSession(std::string fileName, AVFormatContext* context);
    static int InterruptCallback(void* opaque);

    std::string fileName_;
    AVFormatContext* context_;
    std::vector<StreamInfo> streams_;
    std::vector<std::vector<uint8_t>> configs_; // AudioSpecificConfig per stream (may be empty)
    std::atomic<bool> abort_ {false};
};
