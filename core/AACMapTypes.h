#pragma once
#include <cstdint>

// One mapped frame.
struct TAACMap {
    int64_t Offset;
    int32_t Profile;
    int32_t SamplingFreqIdx;
    int32_t ChannelConf;
    int32_t FrameLength;
};

// One item of the frames list that feeds the frame graph. The four group fields serve
// video-style lists only; the AAC mapper leaves them 0.
struct TFrameListItem {
    int64_t Offset = 0;
    int32_t Size = 0;
    int32_t FrameType = 0;
    int32_t GroupNumber = 0;
    int32_t GroupFirstFrame = 0;
    int32_t GroupFrameCount = 0;
};

// Whole-stream statistics filled by AnalyzeFrames.
struct TFrameAnalysis {
    int32_t AvgFrameSize;
    int32_t MaxFrameSize;
    int32_t MinFrameSize;
    double AvgBitRate;
    double MaxBitRate;
    double MinBitRate;
    double TotalDuration;
    int64_t TotalFrameSize;
    int32_t TotalFrameCount;
};
