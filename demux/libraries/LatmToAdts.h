#pragma once
#include "AdtsFrameWriter.h"
#include "AudioConfig.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace aac {
class BitReader;
}

// Re-frames a LOAS stream (AudioSyncStream: sync word 0x2B7, length, AudioMuxElement with its
// StreamMuxConfig in band) as ADTS. Supported: one program, one layer, one subframe per element,
// payload lengths in bytes (frameLengthType 0) - the layout broadcast and encoders use. Frames
// before the first StreamMuxConfig cannot be described and are left out.
class LatmToAdts {
public:
    // Converts the complete frames now in hand; an incomplete frame waits for the next call.
    // False when the stream uses a layout or configuration that ADTS cannot carry.
    bool Append(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out);

private:
    bool ConvertFrame(const uint8_t* element, std::size_t size, std::vector<uint8_t>& out);
    bool ReadStreamMuxConfig(aac::BitReader& in);

    std::vector<uint8_t> pending_;
    std::vector<uint8_t> payload_;
    std::optional<AdtsFrameWriter> writer_;
    AudioSpecificConfig config_;
};
