#include "AdifStart.h"

#include <cstring>

#include "SamplingFrequency.h"
#include "input/AdifHeader.h"
#include "input/CBitstreamReader.h"
#include "input/ProgramConfigElement.h"

namespace cli {

std::optional<AdifStart> ReadAdifStart(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 4 || std::memcmp(data, "ADIF", 4) != 0) return std::nullopt;
    // The decoder's own header reader, so the command and the decoder agree on where the blocks start.
    CBitstreamReader reader(data, static_cast<int64_t>(size));
    PceRecord pce{};
    if (parse_adif_header(reader, pce) != MELIORA_OK) return std::nullopt;
    AdifStart start;
    start.object_type = pce.object_type + 1;
    start.sampling_frequency_index = pce.sampling_frequency_index;
    start.sampling_rate = aac::SamplingFrequencyOf(pce.sampling_frequency_index);
    start.channels = pce_channel_count(pce);
    start.header_bytes = reader.bytes_used();
    if (start.sampling_rate == 0 || start.channels == 0) return std::nullopt;
    return start;
}

} // namespace cli
