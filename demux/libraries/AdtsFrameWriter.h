#pragma once
#include "AudioConfig.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns raw AAC access units into ADTS frames: a 7-byte header without CRC built from the
// configuration, the program config element in the first frame when there is one, then the unit.
class AdtsFrameWriter {
public:
    static constexpr std::size_t HeaderSize = 7;
    static constexpr std::size_t MaxFrameLength = 8191;

    explicit AdtsFrameWriter(const AudioSpecificConfig& config) : config_(config) {}

    // Appends the frame to out; false when the frame would exceed the 13-bit frame length.
    bool Append(const uint8_t* unit, std::size_t size, std::vector<uint8_t>& out);

private:
    AudioSpecificConfig config_;
    bool pceSent_ = false;
};
