#pragma once
#include <cstdint>
#include <string>

class SharedReadStream;

// Container probes: each opens the named file itself and reads only its start.
bool IsTS(const std::string& FileName, int32_t& PacketSize, int32_t& Offset);
bool GetTSStreamTypeEx(const uint8_t* Buffer, int32_t Length, int32_t Count, int32_t& PacketSize, int32_t& Offset);
bool IsPS(const std::string& FileName);
bool IsQT(const std::string& FileName);
bool IsAVIFile(const std::string& FileName);
bool IsWAVEFile(const std::string& FileName);
bool IsMXF(const std::string& FileName);

// Video elementary-stream probes: each seeks the open stream to 0 and reads a fixed amount.
bool IsMP2V_Ex(SharedReadStream& Stream);
bool IsDV(SharedReadStream& Stream);
bool IsVC1(SharedReadStream& Stream);
bool IsVC3(SharedReadStream& Stream);

// DV helpers. Header points at a DIF header signature with Size bytes available from it.
// Standard: 1 = 625/50, 2 = 525/60; type: 2, 3 or 4 (frame size factor 1, 2, 4); 0 on failure.
int32_t GetDVVideoStandard(const uint8_t* Header, int64_t Size);
int32_t GetDVVideoType(const uint8_t* Header, int64_t Size);
int32_t GetDVFrameSize(int32_t VideoStandard, int32_t VideoType);
