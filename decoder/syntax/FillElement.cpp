#include <cstring>

#include "input/CBitstreamReader.h"
#include "syntax/CChannel.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"

namespace element_parsers {
namespace {

constexpr int kSce = 0;
constexpr int kCpe = 1;
constexpr int kExtDynamicRange = 11;
constexpr int kExtSbrData = 13;
constexpr int kExtSbrDataCrc = 14;
constexpr int kMaxSbrBytes = 128;
constexpr int kMaxExcludeEntries = 63;
constexpr const char* kDrcOverrunText = "Dynamic range information runs past the end of the data";

int read_dynamic_range_info(CBitstreamReader& reader, DynamicRangeRecord& drc)
{
    std::memset(&drc, 0, sizeof(drc));
    drc.present = 1;
    drc.pce_tag_present = static_cast<uint8_t>(reader.read_bit());
    if (drc.pce_tag_present) {
        drc.pce_instance_tag = static_cast<uint8_t>(reader.read_bits(4));
        drc.drc_tag_reserved_bits = static_cast<uint8_t>(reader.read_bits(4));
    }
    drc.excluded_chns_present = static_cast<uint8_t>(reader.read_bit());
    if (drc.excluded_chns_present) {
        int entries = 0;
        int additional = 0;
        for (;;) {
            for (int i = 0; i < 7; ++i) {
                const uint8_t bit = static_cast<uint8_t>(reader.read_bit());
                if (entries < 4) drc.exclude_mask[entries] = bit;
                ++entries;
            }
            if (reader.overrun()) return syntax_fail(kErrInvalid, kDrcOverrunText);
            if (!reader.read_bit()) break;
            if (reader.overrun()) return syntax_fail(kErrInvalid, kDrcOverrunText);
            if (entries + 7 <= kMaxExcludeEntries) ++additional;
        }
        drc.additional_excluded_groups = static_cast<uint8_t>(additional);
    }
    int bands = 1;
    drc.drc_bands_present = static_cast<uint8_t>(reader.read_bit());
    if (drc.drc_bands_present) {
        drc.drc_band_incr = static_cast<uint8_t>(reader.read_bits(4));
        drc.drc_interpolation_scheme = static_cast<uint8_t>(reader.read_bits(4));
        bands = drc.drc_band_incr + 1;
        for (int i = 0; i < bands; ++i) drc.band_top[i] = static_cast<uint8_t>(reader.read_bits(8));
    }
    drc.prog_ref_level_present = static_cast<uint8_t>(reader.read_bit());
    if (drc.prog_ref_level_present) {
        drc.prog_ref_level = static_cast<uint8_t>(reader.read_bits(7));
        drc.prog_ref_level_reserved_bits = static_cast<uint8_t>(reader.read_bit());
    }
    for (int i = 0; i < bands; ++i) {
        drc.dyn_rng_sgn[i] = static_cast<uint8_t>(reader.read_bit());
        drc.dyn_rng_ctl[i] = static_cast<uint8_t>(reader.read_bits(7));
    }
    return kParsed;
}

} // namespace

int parse_fill_element(CBitstreamReader& reader, int previous_element, SbrPayloadRecord* sbr, DynamicRangeRecord& drc)
{
    int count = static_cast<int>(reader.read_bits(4));
    if (count == 15) count = 14 + static_cast<int>(reader.read_bits(8));
    if (count == 0) return kParsed;

    const int64_t start = reader.bit_position();
    const int extension_type = static_cast<int>(reader.read_bits(4));
    const bool after_channel_element = previous_element == kSce || previous_element == kCpe;
    if ((extension_type == kExtSbrData || extension_type == kExtSbrDataCrc) && after_channel_element && sbr &&
        count < kMaxSbrBytes) {
        sbr->element_type = previous_element;
        sbr->extension_type = extension_type;
        sbr->count = count;
        sbr->bytes[0] = static_cast<uint8_t>(reader.read_bits(4));
        for (int i = 1; i < count; ++i) sbr->bytes[i] = static_cast<uint8_t>(reader.read_bits(8));
        return kParsed;
    }
    if (extension_type == kExtDynamicRange) {
        const int rc = read_dynamic_range_info(reader, drc);
        if (rc != kParsed) return rc;
        reader.skip_bits_no_crc(start + 8 * static_cast<int64_t>(count) - reader.bit_position());
        return kParsed;
    }
    reader.skip_bits_no_crc(8 * static_cast<int64_t>(count) - 4);
    return kParsed;
}

} // namespace element_parsers
