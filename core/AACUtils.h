#pragma once
#include "AdtsFrame.h"

#include <cstdint>
#include <string>

class SharedReadStream;

// Decodes the 7-byte header (9 with a CRC of a single-block frame). Leaves
// adts_header_error_check as the caller set it.
bool parse_adts_frame(const uint8_t* Data, int32_t Size, Tadts_frame& Frame);

// True when a usable ADTS header starts at Data; a negative SamplingFrequencyIndex accepts any index.
bool AACValidFramePoint(const uint8_t* Data, int32_t Size, int32_t SamplingFrequencyIndex);

// AACValidFramePoint that also hands back the header it decoded (the record is unspecified on false).
bool ReadAACFramePoint(const uint8_t* Data, int32_t Size, int32_t SamplingFrequencyIndex, Tadts_frame& Frame);

// Distance from the frame start at Data to the next frame start; Length is written only on success.
bool GetAACESFrameLength(const uint8_t* Data, int32_t Size, int32_t& Length, int32_t SamplingFrequencyIndex);

// Dominant sampling frequency index of the first megabyte; false (index -1) when the file cannot be read.
bool IsAACES(const std::string& FileName, int32_t& SamplingFrequencyIndex);

// Pre-filter: at least five ADTS-like sync patterns in the first 2 MiB of the stream.
bool IsAAC(SharedReadStream& Stream);

std::string GetAACProfileName(int32_t Profile);
std::string GetAACSamplingFrequencyName(int32_t SamplingFrequencyIndex);
int32_t GetAACSamplingFrequency(int32_t SamplingFrequencyIndex);
std::string GetAACChannelConfigurationName(int32_t ChannelConfiguration);
