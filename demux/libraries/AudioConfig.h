#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What an ADTS header needs from an MPEG-4 AudioSpecificConfig. Explicitly signalled SBR/PS is
// unwrapped to the core object type and rate, which is how ADTS carries HE-AAC.
struct AudioSpecificConfig {
    uint32_t ObjectType = 0;             // core audio object type
    uint32_t SamplingFrequencyIndex = 0; // core rate index (0..12), 15 for a rate without one
    uint32_t ChannelConfiguration = 0;
    // With channel configuration 0: the program config element as a raw data block element
    // (element id, then the element, byte aligned), to be sent in the first ADTS frame.
    std::vector<uint8_t> ProgramConfigElement;
};

// Reads the configuration that starts at data with the decoder's reader; nullopt when it is
// malformed or of a kind that reader refuses. bitsRead, when given, receives the bits the
// configuration took (its extensions are not read).
std::optional<AudioSpecificConfig> ParseAudioSpecificConfig(const uint8_t* data, std::size_t size,
                                                            std::size_t* bitsRead = nullptr);

// True when an ADTS header can describe the configuration (object types 1 to 4, a tabled rate).
bool IsAdtsCompatible(const AudioSpecificConfig& config);
