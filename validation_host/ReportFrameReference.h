#pragma once
#include <cstdint>
#include <string>

// The frame a report line names: "Frame # N" gives the frame's index in the stream and, when the
// line has one, "Offset 0x..." the frame's file offset (-1 when the line has none).
struct TReportFrameReference {
    int64_t Index = -1;
    int64_t Offset = -1;
};

// False when the line names no frame.
bool ParseReportFrameReference(const std::string& ReportMessage, TReportFrameReference& Reference);
