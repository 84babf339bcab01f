/*
 * Finds the next ADTS frame by sliding byte by byte over candidate sync words and reading each
 * candidate header into an AdtsHeaderRecord while feeding the reader's CRC. A candidate is
 * accepted only if its frame_length fits in the buffer and, when the next header is present, that
 * header also looks plausible. word_at builds the big-endian word that adts_plausible tests, and
 * read_fields copies the fields from the shared header reader and moves the reader past the header
 * bits. The search loop drives the CRC: it is started for each candidate, paused when the
 * candidate is rejected and finished after the protected bits.
 */
#include "input/AdtsHeader.h"

#include "AdtsHeaderReader.h"
#include "input/CBitstreamReader.h"

namespace {

constexpr int kHeaderBits = 56;
// At least 10 bytes must be available; with exactly 10 bytes only offset 0 is tried.
constexpr int kMinimumBytes = 10;

uint32_t word_at(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The fixed and variable header at data (at least 9 bytes present); the reader steps over them, feeding the CRC.
void read_fields(CBitstreamReader& reader, const uint8_t* data, AdtsHeaderRecord& h)
{
    Tadts_frame frame{};
    aac::ReadAdtsHeader(data, aac::AdtsHeaderWithCrcSize, frame);
    const Tadts_fixed_header& f = frame.adts_fixed_header;
    const Tadts_variable_header& v = frame.adts_variable_header;
    h.syncword = int32_t(f.syncword);
    h.id = int32_t(f.ID);
    h.layer = int32_t(f.layer);
    h.protection_absent = int32_t(f.protection_absent);
    h.profile = int32_t(f.profile);
    h.sampling_frequency_index = int32_t(f.sampling_frequency_index);
    h.private_bit = int32_t(f.private_bit);
    h.channel_configuration = int32_t(f.channel_configuration);
    h.original_copy = int32_t(f.original_copy);
    h.home = int32_t(f.home);
    h.copyright_identification_bit = int32_t(v.copyright_identification_bit);
    h.copyright_identification_start = int32_t(v.copyright_identification_start);
    h.frame_length = int32_t(v.frame_length);
    h.adts_buffer_fullness = int32_t(v.adts_buffer_fullness);
    h.number_of_raw_data_blocks_in_frame = int32_t(v.number_of_raw_data_blocks_in_frame);
    h.crc_check = 0;
    // Only the first number_of_raw_data_blocks_in_frame positions are written later, so the rest
    // must read as 0.
    for (int32_t& position : h.raw_data_block_position) {
        position = 0;
    }
    // The fields come from the byte parse, but the reader must still pass the 56 header bits so
    // the CRC started before this call covers them.
    reader.skip_bits(kHeaderBits);
}

} // namespace

int adts_header_search(CBitstreamReader& reader, AdtsHeaderRecord& header, int64_t& frame_start)
{
    const int64_t base = reader.bytes_used();
    const int64_t remaining = reader.buffer_length() - base;
    if (remaining < kMinimumBytes) {
        return MELIORA_MORE_DATA;
    }
    const uint8_t* data = reader.buffer() + base;
    const CBitstreamReader::Position start = reader.save();

    // Stopping at remaining - 9 keeps 10 bytes from i for word_at and read_fields; with remaining
    // 20, i runs from 0 to 10.
    for (int64_t i = 0; i < remaining - 9; ++i) {
        if (!adts_plausible(word_at(data + i))) {
            continue;
        }
        AdtsHeaderRecord h{};
        reader.move_to_byte(base + i);
        reader.crc_reset();
        reader.crc_start(kHeaderBits);
        read_fields(reader, data + i, h);
        const bool is_protected = h.protection_absent == 0;
        if (!is_protected) {
            reader.crc_pause();
        }
        // A frame that runs past the buffer ends the search with the reader restored, so the
        // caller can retry once more data has arrived.
        if (h.frame_length > remaining - i) {
            reader.crc_pause();
            reader.restore(start);
            return MELIORA_MORE_DATA;
        }
        // A frame_length of 7 or less cannot hold even the header, so the candidate is skipped.
        if (h.frame_length <= 7) {
            reader.crc_pause();
            continue;
        }
        if (is_protected) {
            // With one raw data block, crc_check is read with the CRC paused so its own bits are
            // left out, then the CRC is resumed for the following block data.
            if (h.number_of_raw_data_blocks_in_frame == 0) {
                reader.crc_pause();
                h.crc_check = static_cast<int32_t>(reader.read_bits(16));
                reader.crc_resume();
            } else {
                // With several blocks, the position words belong to the header's protected part,
                // which is finished before crc_check is read.
                for (int b = 0; b < h.number_of_raw_data_blocks_in_frame; ++b) {
                    h.raw_data_block_position[b] = static_cast<int32_t>(reader.read_bits(16));
                }
                reader.crc_finish();
                h.crc_check = static_cast<int32_t>(reader.read_bits(16));
                reader.crc_reset();
            }
            reader.crc_finish();
        }
        // The word at the frame's end must also pass adts_plausible; when fewer than 7 bytes
        // follow the frame, the candidate is accepted without this check.
        if (remaining >= i + h.frame_length + 7 && !adts_plausible(word_at(data + i + h.frame_length))) {
            reader.crc_pause();
            continue;
        }
        header = h;
        // frame_start is an absolute offset in the reader's buffer, not relative to the search
        // start.
        frame_start = base + i;
        return MELIORA_OK;
    }
    // When no candidate is accepted, nothing is consumed; the reader goes back to where the search
    // began.
    reader.restore(start);
    return MELIORA_MORE_DATA;
}
