#include "AudioConfig.h"

#include "BitReader.h"
#include "ProgramConfigElementWriter.h"
#include "SamplingFrequency.h"
#include "input/AudioConfigParser.h"
#include "input/CBitstreamReader.h"

namespace {

constexpr uint32_t EscapedObjectType = 31;

uint32_t IndexOfRate(int64_t hz)
{
    const int32_t tabled = aac::SamplingFrequencyIndexOf(hz);
    return tabled >= 0 ? uint32_t(tabled) : 15;
}

// The decoder's reader takes object type 31 as a type of its own and a leading sync word as an
// ADTS header. Escaped object types (32 and up, ELD among them) never fit ADTS, so for them only
// the fields before the type-specific part are read, to say what the stream is.
std::optional<AudioSpecificConfig> ReadEscapedObjectType(const uint8_t* data, std::size_t size)
{
    aac::BitReader in(data, size);
    AudioSpecificConfig config;
    in.Skip(5);
    config.ObjectType = 32 + in.Read(6);
    const uint32_t index = in.Read(4);
    config.SamplingFrequencyIndex = index == 15 ? IndexOfRate(in.Read(24)) : index;
    config.ChannelConfiguration = in.Read(4);
    if (in.Overrun())
        return std::nullopt;
    return config;
}

} // namespace

std::optional<AudioSpecificConfig> ParseAudioSpecificConfig(const uint8_t* data, std::size_t size,
                                                            std::size_t* bitsRead)
{
    if (!data || size < 2)
        return std::nullopt;
    if (data[0] >> 3 == EscapedObjectType)
        return ReadEscapedObjectType(data, size);
    // The configuration starts the reader's buffer, so the byte alignment inside its program
    // config element counts from the configuration's start.
    CBitstreamReader reader(data, static_cast<int64_t>(size));
    StreamConfig parsed;
    if (parse_audio_specific_config(reader, parsed, nullptr, false) != MELIORA_OK)
        return std::nullopt;
    AudioSpecificConfig config;
    config.ObjectType = static_cast<uint32_t>(parsed.object_type);
    config.SamplingFrequencyIndex = IndexOfRate(parsed.sampling_rate);
    // The reader replaces configuration 0 by the program's channel count.
    config.ChannelConfiguration = parsed.pce.valid ? 0 : static_cast<uint32_t>(parsed.channel_configuration);
    if (parsed.pce.valid)
        config.ProgramConfigElement = WriteProgramConfigElement(parsed.pce);
    if (bitsRead)
        *bitsRead = static_cast<std::size_t>(reader.bit_position());
    return config;
}

bool IsAdtsCompatible(const AudioSpecificConfig& config)
{
    return config.ObjectType >= 1 && config.ObjectType <= 4 && config.SamplingFrequencyIndex <= 12
        && config.ChannelConfiguration <= 7;
}
