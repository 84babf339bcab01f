/*
 * Decodes a fill element. A 4-bit count, with an escape, gives the payload length in bytes, and
 * the first nibble of the payload is the extension type. SBR payloads that follow a single or pair
 * channel element are copied raw into the SBR record for later decoding. Dynamic range information
 * is parsed into the DRC record. Any other payload, including SBR data that cannot be stored, is
 * skipped by its byte count. The SBR and generic paths consume exactly count bytes, and the DRC
 * path skips up to the same end.
 */
#include <cstring>

#include "input/CBitstreamReader.h"
#include "input/SyntaxTrace.h"
#include "syntax/CChannel.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"
#include "syntax/SyntaxNames.h"

namespace element_parsers {
namespace {

// Element ids of the single and pair channel elements, compared against previous_element to decide
// whether SBR data can be attached.
constexpr int kSce = 0;
constexpr int kCpe = 1;
constexpr int kExtDynamicRange = 11;
constexpr int kExtSbrData = 13;
constexpr int kExtSbrDataCrc = 14;
// SBR payloads of this many bytes or more are skipped instead of being copied into the record.
constexpr int kMaxSbrBytes = 128;
// Caps how many continuation groups of excluded-channel flags are counted in
// additional_excluded_groups.
constexpr int kMaxExcludeEntries = 63;
constexpr const char* kDrcOverrunText = "Dynamic range information runs past the end of the data";

// The bits of the payload that are not read.
void skip_rest(CBitstreamReader& reader, int64_t bits)
{
    // The skipped span is traced only when a tracer exists and the span is not empty.
    if (SyntaxTracer* t = reader.tracer(); t && bits > 0) t->text("other_bits", "", reader.bit_position(), bits);
    reader.skip_bits_no_crc(bits);
}

// Parses dynamic_range_info into drc. It fails only when the reader overruns inside the
// excluded-channel groups, whose length depends on continuation bits.
int read_dynamic_range_info(CBitstreamReader& reader, DynamicRangeRecord& drc)
{
    // The record is cleared first, so fields that this payload does not send read as zero.
    std::memset(&drc, 0, sizeof(drc));
    drc.present = 1;
    syntax_trace::open(reader, "dynamic_range_info()");
    drc.pce_tag_present = static_cast<uint8_t>(reader.read_bit());
    syntax_trace::field(reader, "pce_tag_present", drc.pce_tag_present, 1);
    if (drc.pce_tag_present) {
        drc.pce_instance_tag = static_cast<uint8_t>(reader.read_bits(4));
        syntax_trace::field(reader, "pce_instance_tag", drc.pce_instance_tag, 4);
        drc.drc_tag_reserved_bits = static_cast<uint8_t>(reader.read_bits(4));
        syntax_trace::field(reader, "drc_tag_reserved_bits", drc.drc_tag_reserved_bits, 4);
    }
    drc.excluded_chns_present = static_cast<uint8_t>(reader.read_bit());
    syntax_trace::field(reader, "excluded_chns_present", drc.excluded_chns_present, 1);
    const int64_t excluded_at = reader.bit_position();
    if (drc.excluded_chns_present) {
        int entries = 0;
        int additional = 0;
        // Each group holds seven channel flags followed by a continuation bit, and only the first
        // four flags are stored. Checking for overrun after each group stops a corrupt stream that
        // keeps setting the continuation bit once the data run out.
        for (;;) {
            for (int i = 0; i < 7; ++i) {
                const uint8_t bit = static_cast<uint8_t>(reader.read_bit());
                if (entries < 4) drc.exclude_mask[entries] = bit;
                ++entries;
            }
            if (reader.overrun()) return syntax_fail(kErrInvalid, kDrcOverrunText);
            if (!reader.read_bit()) break;
            if (reader.overrun()) return syntax_fail(kErrInvalid, kDrcOverrunText);
            // additional stops growing once entries would pass 63; after the first group, entries
            // is 7 and a continuation makes it 1, and the most it reaches is 8.
            if (entries + 7 <= kMaxExcludeEntries) ++additional;
        }
        drc.additional_excluded_groups = static_cast<uint8_t>(additional);
        if (SyntaxTracer* t = reader.tracer())
            t->text("excluded_channels()", std::to_string(entries) + " channel flags", excluded_at,
                    reader.bit_position() - excluded_at);
    }
    // Without band information a single band is assumed, so exactly one sign/control pair is read;
    // with bands present there are drc_band_incr + 1 bands, at most 16.
    int bands = 1;
    drc.drc_bands_present = static_cast<uint8_t>(reader.read_bit());
    syntax_trace::field(reader, "drc_bands_present", drc.drc_bands_present, 1);
    if (drc.drc_bands_present) {
        drc.drc_band_incr = static_cast<uint8_t>(reader.read_bits(4));
        syntax_trace::field(reader, "drc_band_incr", drc.drc_band_incr, 4);
        drc.drc_interpolation_scheme = static_cast<uint8_t>(reader.read_bits(4));
        syntax_trace::field(reader, "drc_interpolation_scheme", drc.drc_interpolation_scheme, 4);
        bands = drc.drc_band_incr + 1;
        for (int i = 0; i < bands; ++i) drc.band_top[i] = static_cast<uint8_t>(reader.read_bits(8));
        syntax_trace::values(reader, "band_top", drc.band_top, bands, 8);
    }
    drc.prog_ref_level_present = static_cast<uint8_t>(reader.read_bit());
    syntax_trace::field(reader, "prog_ref_level_present", drc.prog_ref_level_present, 1);
    if (drc.prog_ref_level_present) {
        drc.prog_ref_level = static_cast<uint8_t>(reader.read_bits(7));
        syntax_trace::field(reader, "prog_ref_level", drc.prog_ref_level, 7);
        drc.prog_ref_level_reserved_bits = static_cast<uint8_t>(reader.read_bit());
        syntax_trace::field(reader, "prog_ref_level_reserved_bits", drc.prog_ref_level_reserved_bits, 1);
    }
    // Each band carries one sign bit and a 7-bit control value.
    for (int i = 0; i < bands; ++i) {
        drc.dyn_rng_sgn[i] = static_cast<uint8_t>(reader.read_bit());
        syntax_trace::field_at(reader, "dyn_rng_sgn", i, drc.dyn_rng_sgn[i], 1);
        drc.dyn_rng_ctl[i] = static_cast<uint8_t>(reader.read_bits(7));
        syntax_trace::field_at(reader, "dyn_rng_ctl", i, drc.dyn_rng_ctl[i], 7);
    }
    syntax_trace::close(reader);
    return kParsed;
}

} // namespace

int parse_fill_element(CBitstreamReader& reader, int previous_element, SbrPayloadRecord* sbr, DynamicRangeRecord& drc)
{
    int count = static_cast<int>(reader.read_bits(4));
    syntax_trace::field(reader, "count", count, 4);
    // An escaped count is 14 plus the escape byte, so it ranges from 14 to 269.
    if (count == 15) {
        const int esc_count = static_cast<int>(reader.read_bits(8));
        syntax_trace::field(reader, "esc_count", esc_count, 8);
        count = 14 + esc_count;
    }
    // An empty fill element has no extension type, so nothing more is read.
    if (count == 0) return kParsed;

    const int64_t start = reader.bit_position();
    syntax_trace::open(reader, "extension_payload()");
    const int extension_type = static_cast<int>(reader.read_bits(4));
    syntax_trace::field(reader, "extension_type", extension_type, 4, syntax_names::extension_type);
    // SBR data is stored only after a channel element, with a non-null record and fewer than
    // kMaxSbrBytes bytes. Otherwise an SBR type falls through to the generic skip, because it
    // never matches the dynamic range type.
    const bool after_channel_element = previous_element == kSce || previous_element == kCpe;
    if ((extension_type == kExtSbrData || extension_type == kExtSbrDataCrc) && after_channel_element && sbr &&
        count < kMaxSbrBytes) {
        sbr->element_type = previous_element;
        sbr->extension_type = extension_type;
        sbr->count = count;
        // Only four bits of the first payload byte remain after extension_type, so bytes[0] holds
        // that nibble and bytes[1..count-1] hold full bytes. The tracer is given the bit position
        // of that nibble.
        sbr->bytes[0] = static_cast<uint8_t>(reader.read_bits(4));
        for (int i = 1; i < count; ++i) sbr->bytes[i] = static_cast<uint8_t>(reader.read_bits(8));
        if (SyntaxTracer* t = reader.tracer()) t->sbr_payload(*sbr, start + 4);
        syntax_trace::close(reader);
        return kParsed;
    }
    if (extension_type == kExtDynamicRange) {
        const int rc = read_dynamic_range_info(reader, drc);
        if (rc != kParsed) return rc;
        // The skip length is measured from the payload start, so trailing bits after the dynamic
        // range fields are passed over up to count bytes.
        skip_rest(reader, start + 8 * static_cast<int64_t>(count) - reader.bit_position());
        syntax_trace::close(reader);
        return kParsed;
    }
    // extension_type has already taken 4 bits, so 8*count - 4 bits remain; for example a count of
    // 3 skips 20 bits.
    skip_rest(reader, 8 * static_cast<int64_t>(count) - 4);
    syntax_trace::close(reader);
    return kParsed;
}

} // namespace element_parsers
