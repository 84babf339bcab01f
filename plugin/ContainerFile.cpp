/*
 * Asks the container probes in turn and stops at the first match; the TS probe's packet size and
 * offset are not used.
 */
#include "ContainerFile.h"

#include "MediaUtils.h"

#include <cstdint>

bool IsContainerFile(const std::string& FileName)
{
    int32_t packetSize = 0;
    int32_t offset = 0;
    return IsTS(FileName, packetSize, offset) || IsPS(FileName) || IsQT(FileName) || IsAVIFile(FileName) ||
           IsWAVEFile(FileName) || IsMXF(FileName);
}
