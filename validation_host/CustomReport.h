#pragma once
#include <cstdint>
#include <string>

// One report line as a validation module sent it; the host owns the copy of the message.
struct TCustomReport {
    int32_t Module = 0;      // module flag
    int32_t ReportType = 0;  // 0 None, 1 Info, 2 Warning, 3 Error
    std::string ReportMessage; // UTF-8
    int32_t StreamID = -1;   // negative: the file as a whole
};
