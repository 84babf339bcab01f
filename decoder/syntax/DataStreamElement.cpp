/*
 * Decodes a data stream element. It reads the tag, the alignment flag and a byte count, where the
 * escape byte can extend the count. It aligns the reader if asked, then clears the ancillary
 * record and fills it from the payload when the first payload byte matches the DVB sync value. Any
 * payload bytes left unread are traced as hex and skipped, so the reader always ends exactly count
 * bytes after the payload start. The function itself always returns kParsed; running past the data
 * shows up only as the reader's overrun state.
 */
#include <cstring>

#include "input/CBitstreamReader.h"
#include "input/SyntaxTrace.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"

namespace element_parsers {
namespace {

constexpr uint32_t kDvbSyncByte = 0xBC;

// Reads the ancillary data of ETSI TS 101 154 from the element's bytes; fields announced by the
// status byte but lying beyond the element's count are left absent.
void read_dvb_ancillary_data(CBitstreamReader& reader, int count, AncillaryDataRecord& record)
{
    // Fewer than three bytes cannot hold the sync, bs_info and status bytes, so the record stays
    // cleared with present at 0.
    if (count < 3) return;
    syntax_trace::open(reader, "ancillary_data()");
    syntax_trace::field(reader, "ancillary_data_sync", reader.read_bits(8), 8);
    const uint32_t bs_info = reader.read_bits(8);
    syntax_trace::field(reader, "bs_info", bs_info, 8);
    // The top two bits of bs_info give mpeg_audio_type and the next two give dolby_surround_mode;
    // for example 0xA0 yields type 2 and mode 2.
    record.mpeg_audio_type = static_cast<uint8_t>((bs_info >> 6) & 3);
    record.dolby_surround_mode = static_cast<uint8_t>((bs_info >> 4) & 3);
    const uint32_t status = reader.read_bits(8);
    syntax_trace::field(reader, "ancillary_data_status", status, 8);
    // left is the number of payload bytes still available after the three header bytes. Each
    // optional field checks it, so a status bit announcing more data than the count holds is
    // ignored rather than read from the next element.
    int left = count - 3;
    record.present = 1;

    // One byte holds an on flag and a 3-bit value for the centre level (bit 7, bits 6-4) and the
    // surround level (bit 3, bits 2-0); for example 0x9A gives centre on with value 1 and surround
    // on with value 2.
    if ((status & 0x10) && left >= 1) {
        const uint32_t levels = reader.read_bits(8);
        syntax_trace::field(reader, "downmixing_levels_MPEG2", levels, 8);
        --left;
        record.downmixing_levels_MPEG2_status = 1;
        record.center_mix_level_on = static_cast<uint8_t>((levels >> 7) & 1);
        record.center_mix_level_value = static_cast<uint8_t>((levels >> 4) & 7);
        record.surround_mix_level_on = static_cast<uint8_t>((levels >> 3) & 1);
        record.surround_mix_level_value = static_cast<uint8_t>(levels & 7);
    }
    if ((status & 0x04) && left >= 2) {
        left -= 2;
        record.audio_coding_mode_and_compression_status = 1;
        record.audio_coding_mode = static_cast<uint8_t>(reader.read_bits(8));
        syntax_trace::field(reader, "audio_coding_mode", record.audio_coding_mode, 8);
        record.Compression_value = static_cast<uint8_t>(reader.read_bits(8));
        syntax_trace::field(reader, "Compression_value", record.Compression_value, 8);
    }
    // Splits a 16-bit code into its top two bits (high), its low byte (low[0]) and bits 8-13
    // (low[1]); for example 0xC123 gives high 3, low[0] 0x23 and low[1] 0x01. It decrements left
    // itself, so each caller checks left >= 2 before calling.
    const auto read_timecode = [&](const char* name, uint8_t& flag, uint8_t& high, uint8_t* low) {
        const uint32_t code = reader.read_bits(16);
        syntax_trace::field(reader, name, code, 16);
        left -= 2;
        flag = 1;
        high = static_cast<uint8_t>(code >> 14);
        low[0] = static_cast<uint8_t>(code & 0xFF);
        low[1] = static_cast<uint8_t>((code >> 8) & 0x3F);
    };
    // The coarse timecode comes before the fine one because the two occupy consecutive bytes in
    // that order.
    if ((status & 0x02) && left >= 2)
        read_timecode("coarse_grain_timecode", record.coarse_grain_timecode_status, record.coarse_grain_timecode_high,
                      record.coarse_grain_timecode_low);
    if ((status & 0x01) && left >= 2)
        read_timecode("fine_grain_timecode", record.fine_grain_timecode_status, record.fine_grain_timecode_high,
                      record.fine_grain_timecode_low);
    syntax_trace::close(reader);
}

// The bytes of the element that are not read, shown as hexadecimal (the first 16 of them).
void trace_bytes(const CBitstreamReader& reader, int64_t from, int64_t to)
{
    // Without a tracer nothing is done. Otherwise a second reader over the same buffer peeks at
    // the bytes, so the main reader's position is not moved.
    SyntaxTracer* t = reader.tracer();
    if (t == nullptr || to <= from) return;
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    CBitstreamReader peek(reader.buffer(), reader.buffer_length());
    peek.skip_bits_no_crc(from);
    // Only whole bytes are shown, and at most 16; for example 20 remaining bytes print 16 values
    // followed by " ...".
    const int64_t bytes = (to - from) / 8;
    for (int64_t i = 0; i < bytes && i < 16; ++i) {
        const uint32_t b = peek.read_bits(8);
        if (i > 0) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    if (bytes > 16) text += " ...";
    t->text("data_stream_byte", text, from, to - from);
}

} // namespace

int parse_data_stream_element(CBitstreamReader& reader, AncillaryDataRecord& ancillary)
{
    syntax_trace::field(reader, "element_instance_tag", reader.read_bits(4), 4);
    const bool align = reader.read_bit() != 0;
    syntax_trace::field(reader, "data_byte_align_flag", align, 1);
    int count = static_cast<int>(reader.read_bits(8));
    syntax_trace::field(reader, "count", count, 8);
    // A count of 255 is followed by an escape byte that is added to it, so the total can reach
    // 510.
    if (count == 255) {
        const int esc_count = static_cast<int>(reader.read_bits(8));
        syntax_trace::field(reader, "esc_count", esc_count, 8);
        count += esc_count;
    }
    // Alignment happens before the payload, and a trace entry is written only if bits were
    // actually skipped.
    if (align) {
        const int64_t at = reader.bit_position();
        reader.align();
        if (SyntaxTracer* t = reader.tracer(); t && reader.bit_position() > at)
            t->text("byte_alignment()", "", at, reader.bit_position() - at);
    }

    // The record is cleared for every element, so fields from an earlier element do not survive
    // and present stays 0 unless DVB data is read.
    std::memset(&ancillary, 0, sizeof(ancillary));
    // end is taken after alignment, so it covers exactly count payload bytes.
    const int64_t end = reader.bit_position() + 8 * static_cast<int64_t>(count);
    // show_bits only peeks, so the sync byte is read again as the first field inside the ancillary
    // parser.
    if (count > 0 && reader.show_bits(8) == kDvbSyncByte) read_dvb_ancillary_data(reader, count, ancillary);
    trace_bytes(reader, reader.bit_position(), end);
    const int64_t rest = end - reader.bit_position();
    // The ancillary reader never takes more than count bytes, so rest is never negative here;
    // skipping it leaves the reader at the start of the next element.
    if (rest > 0) reader.skip_bits(static_cast<int>(rest));
    return kParsed;
}

} // namespace element_parsers
