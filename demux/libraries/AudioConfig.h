#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What an ADTS header needs from an MPEG-4 AudioSpecificConfig. Explicitly signalled SBR/PS is
// unwrapped to the core object type and rate, which is how ADTS carries HE-AAC.
struct AudioSpecificConfig {
    uint32_t ObjectType = 0;             // core audio object type
    uint32_t SamplingFrequencyIndex = 0; // core rate index (0..12)
    uint32_t ChannelConfiguration = 0;
    // With channel configuration 0: the program config element as a raw data block element
    // (element id, then the element, byte aligned), to be sent in the first ADTS frame.
    std::vector<uint8_t> ProgramConfigElement;
};

namespace aac {
class BitReader;
}

// Parses the configuration; nullopt when it is malformed.
std::optional<AudioSpecificConfig> ParseAudioSpecificConfig(const uint8_t* data, std::size_t size);
// The same from the reader's position (inside a LATM StreamMuxConfig); the reader ends after the
// parts read (the configuration's extensions are not read).
std::optional<AudioSpecificConfig> ReadAudioSpecificConfig(aac::BitReader& in);

// True when an ADTS header can describe the configuration (object types 1 to 4, a tabled rate).
bool IsAdtsCompatible(const AudioSpecificConfig& config);
