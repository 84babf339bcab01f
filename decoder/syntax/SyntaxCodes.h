#pragma once
#include "input/CAACBaseReporter.h"

// Results of the raw data block parsers.
constexpr int kParsed = 0;
constexpr int kMoreData = 1;
constexpr int kErrInvalid = -1;
constexpr int kErrAllocation = -3;
constexpr int kErrUnsupported = -4;
constexpr int kErrSyntax = -5;

// Why an ADTS frame whose raw data block overran the frame fails.
constexpr const char* kPastFrameEndText = "Raw data block runs past the end of the frame";

// Writes a plain text into the last-error text and returns code.
inline int syntax_fail(int code, const char* text)
{
    CAACBaseReporter::set_last_error(MSG_TEXT, text);
    return code;
}
