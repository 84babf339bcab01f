/*
 * Builds one ADTS frame per call from the stored configuration and appends header, the program
 * config element on the first frame only, then the unit.
 */
#include "AdtsFrameWriter.h"

bool AdtsFrameWriter::Append(const uint8_t* unit, std::size_t size, std::vector<uint8_t>& out)
{
    const std::vector<uint8_t>* pce = pceSent_ ? nullptr : &config_.ProgramConfigElement;
    const std::size_t pceSize = pce ? pce->size() : 0;
    // The ADTS length counts the header and PCE too; with no PCE and a 200-byte unit it is 207.
    const std::size_t length = HeaderSize + pceSize + size;
    if (length > MaxFrameLength)
        return false;
    const uint32_t profile = config_.ObjectType - 1;
    const uint32_t sfi = config_.SamplingFrequencyIndex;
    const uint32_t channels = config_.ChannelConfiguration;
    // For AAC LC (type 2), index 4, two channels and length 207 the bytes are FF F1 50 80 19 FF
    // FC.
    const uint32_t fullness = 0x7FF; // variable rate
    // syncword, MPEG-4, layer 0, no CRC; no private, original, home or copyright bits; one block.
    const uint8_t header[HeaderSize] = {
        0xFF,
        0xF1,
        static_cast<uint8_t>((profile << 6) | (sfi << 2) | (channels >> 2)),
        static_cast<uint8_t>(((channels & 3) << 6) | (length >> 11)),
        static_cast<uint8_t>((length >> 3) & 0xFF),
        static_cast<uint8_t>(((length & 7) << 5) | (fullness >> 6)),
        static_cast<uint8_t>((fullness & 0x3F) << 2),
    };
    out.insert(out.end(), header, header + HeaderSize);
    if (pce)
        out.insert(out.end(), pce->begin(), pce->end());
    out.insert(out.end(), unit, unit + size);
    // Set even when the PCE is empty; a rejected frame leaves it unset, so the PCE goes with the
    // next accepted frame.
    pceSent_ = true;
    return true;
}
