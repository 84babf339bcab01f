#include "AudioConfig.h"

#include "BitReader.h"
#include "BitWriter.h"
#include "SamplingFrequency.h"

#include <iterator>

namespace {

constexpr uint32_t ObjectTypeSBR = 5;
constexpr uint32_t ObjectTypePS = 29;
constexpr uint32_t ElementIdPCE = 5;

uint32_t ReadObjectType(aac::BitReader& in)
{
    uint32_t type = in.Read(5);
    if (type == 31)
        type = 32 + in.Read(6);
    return type;
}

// An explicit frequency maps to its index only when it is one of the tabled rates.
uint32_t ReadSamplingFrequencyIndex(aac::BitReader& in)
{
    uint32_t index = in.Read(4);
    if (index != 15)
        return index;
    const int32_t tabled = aac::SamplingFrequencyIndexOf(in.Read(24));
    return tabled >= 0 ? uint32_t(tabled) : 15;
}

bool HasGASpecificConfig(uint32_t type)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 17: case 19: case 20: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

void Copy(aac::BitReader& in, BitWriter& out, int bits)
{
    out.Write(in.Read(bits), bits);
}

// Copies a program config element field by field. The byte alignment before the comment is
// relative to the start of the configuration on the way in and to the start of the raw data
// block on the way out.
void CopyProgramConfigElement(aac::BitReader& in, std::size_t configStart, BitWriter& out)
{
    out.Write(ElementIdPCE, 3);
    Copy(in, out, 4); // element_instance_tag
    Copy(in, out, 2); // object_type
    Copy(in, out, 4); // sampling_frequency_index
    const uint32_t front = in.Read(4);
    const uint32_t side = in.Read(4);
    const uint32_t back = in.Read(4);
    const uint32_t lfe = in.Read(2);
    const uint32_t assoc = in.Read(3);
    const uint32_t cc = in.Read(4);
    out.Write(front, 4);
    out.Write(side, 4);
    out.Write(back, 4);
    out.Write(lfe, 2);
    out.Write(assoc, 3);
    out.Write(cc, 4);
    for (int i = 0; i < 2; ++i) { // mono and stereo mixdown
        const uint32_t present = in.Read(1);
        out.Write(present, 1);
        if (present)
            Copy(in, out, 4);
    }
    const uint32_t matrix = in.Read(1);
    out.Write(matrix, 1);
    if (matrix)
        Copy(in, out, 3);
    for (uint32_t i = 0; i < front + side + back; ++i)
        Copy(in, out, 5);
    for (uint32_t i = 0; i < lfe + assoc; ++i)
        Copy(in, out, 4);
    for (uint32_t i = 0; i < cc; ++i)
        Copy(in, out, 5);
    in.AlignToByte(configStart);
    out.AlignToByte();
    const uint32_t commentBytes = in.Read(8);
    out.Write(commentBytes, 8);
    for (uint32_t i = 0; i < commentBytes; ++i)
        Copy(in, out, 8);
}

} // namespace

std::optional<AudioSpecificConfig> ParseAudioSpecificConfig(const uint8_t* data, std::size_t size)
{
    if (!data || size < 2)
        return std::nullopt;
    aac::BitReader in(data, size);
    return ReadAudioSpecificConfig(in);
}

std::optional<AudioSpecificConfig> ReadAudioSpecificConfig(aac::BitReader& in)
{
    const std::size_t start = in.Position();
    AudioSpecificConfig config;
    config.ObjectType = ReadObjectType(in);
    config.SamplingFrequencyIndex = ReadSamplingFrequencyIndex(in);
    config.ChannelConfiguration = in.Read(4);
    if (config.ObjectType == ObjectTypeSBR || config.ObjectType == ObjectTypePS) {
        ReadSamplingFrequencyIndex(in); // extension (output) rate
        config.ObjectType = ReadObjectType(in);
        if (config.ObjectType == 22)
            in.Read(4); // extension channel configuration
    }
    if (HasGASpecificConfig(config.ObjectType)) {
        in.Read(1);       // frameLengthFlag
        if (in.Read(1))   // dependsOnCoreCoder
            in.Read(14);  // coreCoderDelay
        const uint32_t extensionFlag = in.Read(1);
        if (config.ChannelConfiguration == 0) {
            BitWriter out;
            CopyProgramConfigElement(in, start, out);
            config.ProgramConfigElement = out.Bytes();
        }
        if (config.ObjectType == 6 || config.ObjectType == 20)
            in.Read(3); // layerNr
        if (extensionFlag) {
            if (config.ObjectType == 22)
                in.Read(16); // numOfSubFrame, layer_length
            if (config.ObjectType == 17 || config.ObjectType == 19 || config.ObjectType == 20
                || config.ObjectType == 23)
                in.Read(3); // resilience flags
            in.Read(1);     // extensionFlag3
        }
    }
    if (in.Overrun())
        return std::nullopt;
    return config;
}

bool IsAdtsCompatible(const AudioSpecificConfig& config)
{
    return config.ObjectType >= 1 && config.ObjectType <= 4 && config.SamplingFrequencyIndex <= 12
        && config.ChannelConfiguration <= 7;
}
