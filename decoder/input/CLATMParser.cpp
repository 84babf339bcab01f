/*
 * Parses LOAS/LATM. A sync search finds an AudioMuxElement, StreamMuxConfig fills a LatmConfig,
 * and PayloadLengthInfo gives each stream's slot length. PayloadMux then copies only stream 0's
 * bytes into payload_, which payload_reader_ walks. access_unit is the entry point; it reads a
 * header only at subframe_ 0, and later subframes reuse config_. The payload reader is re-pointed
 * after each access unit, so its data holds only until the next call.
 */
#include "input/CLATMParser.h"

#include "input/AudioConfigParser.h"
#include "input/ConfigChecks.h"

#include <cstring>

namespace {

// The 11-bit LOAS sync word, searched for at byte offsets.
constexpr uint32_t kLoasSync = 0x2B7;
constexpr int kLoasSyncBits = 11;
// Gives empty payloads a non-null pointer, since set_buffer refuses null even for length 0.
const uint8_t kEmptyPayload[1] = {0};

// LatmGetValue: bytesForValue (2 bits), then that many bytes plus one, most significant first.
uint32_t latm_get_value(CBitstreamReader& reader)
{
    // Example: bytesForValue 1 then bytes 0x01 0x02 give the value 0x0102 = 258.
    const int bytes = static_cast<int>(reader.read_bits(2)) + 1;
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | reader.read_bits(8);
    }
    return value;
}

} // namespace

CLATMParser::CLATMParser()
{
    payload_reader_.set_buffer(kEmptyPayload, 0);
}

void CLATMParser::init_callbacks(lookup_callback lookup)
{
    CAACBaseReporter::init_callbacks(lookup);
    payload_reader_.init_callbacks(lookup);
}

void CLATMParser::hand_over(const LatmConfig& config)
{
    config_ = config;
    handed_over_ = true;
    subframe_ = 0;
    pending_skip_bits_ = 0;
}

namespace {

// First byte offset from `from` where the 11-bit sync word could start, or the offset from which
// no more than 3 bytes remain (where the search gives up anyway). Scanning bytes is far cheaper
// than trying every position through the reader.
int64_t next_sync_candidate(const uint8_t* data, int64_t length, int64_t from)
{
    // Stopping 3 bytes before the end keeps data[i + 1] inside the buffer.
    const int64_t stop = length - 3;  // the offset from which no more than 3 bytes remain
    int64_t i = from;
    while (i < stop) {
        // The sync word's top 8 bits form the byte kLoasSync >> 3; its low 3 bits are all ones, so
        // the next byte must start with 111 (mask 0xE0).
        const void* hit = std::memchr(data + i, kLoasSync >> 3, static_cast<size_t>(stop - i));
        if (hit == nullptr) {
            return stop;
        }
        i = static_cast<const uint8_t*>(hit) - data;
        if ((data[i + 1] & 0xE0) == 0xE0) {
            return i;
        }
        ++i;
    }
    return i;
}

} // namespace

int CLATMParser::loas_sync_search(CBitstreamReader& reader)
{
    // More than 4 bytes are needed before any search.
    if (reader.bytes_remaining() <= 4) {
        return MELIORA_MORE_DATA;
    }
    while (reader.bytes_remaining() > 3) {
        const CBitstreamReader::Position at = reader.save();
        bool sync = false;
        if (reader.show_bits(kLoasSyncBits) == kLoasSync) {
            reader.skip_bits_no_crc(kLoasSyncBits);
            // audioMuxLengthBytes follows the 24-bit header; skipping that many bytes lands where
            // the next sync word should be.
            const int64_t length = reader.read_bits(13);
            const CBitstreamReader::Position element = reader.save();
            reader.skip_bits_no_crc(length * 8);
            // An element running past the buffer needs more data, not a further search.
            if (reader.overrun()) {
                return MELIORA_MORE_DATA;
            }
            // A match counts only if another sync word follows it, or at most one byte is left,
            // which keeps payload bits that look like a sync word from being taken.
            sync = !(reader.bytes_remaining() > 1 && reader.show_bits(kLoasSyncBits) != kLoasSync);
            if (sync) {
                reader.restore(element);
                // useSameStreamMux 0 means a StreamMuxConfig follows; 1 reuses the stored
                // configuration, accepted only if it is valid.
                if (reader.read_bit() == 0) {
                    const int result = stream_mux_config(reader, false);
                    if (result == MELIORA_OK) {
                        config_.loas_sync = 1;
                        return MELIORA_OK;
                    }
                    if (result == MELIORA_MORE_DATA) {
                        return MELIORA_MORE_DATA;
                    }
                } else {
                    if (reader.overrun()) {
                        return MELIORA_MORE_DATA;
                    }
                    if (config_.valid) {
                        return MELIORA_OK;
                    }
                }
            }
        }
        // On any failure, moves to at least the next whole byte, then jumps to the next byte that
        // could start a sync word.
        reader.restore(at);
        reader.skip_bits_no_crc((8 - (reader.bit_position() & 7)) & 7);
        reader.skip_bits_no_crc(8);
        reader.move_to_byte(next_sync_candidate(reader.buffer(), reader.buffer_length(), reader.bit_position() >> 3));
    }
    return MELIORA_ERR_INVALID;
}

int CLATMParser::stream_mux_config(CBitstreamReader& reader, bool accept_truncated)
{
    // Changes go to a copy that replaces config_ only at the successful or final returns, so a
    // refused configuration keeps the old one.
    LatmConfig cfg = config_;
    const uint32_t version = reader.read_bit();
    if (version == 1) {
        // audioMuxVersionA must be 0.
        if (reader.read_bit() != 0) {
            return MELIORA_ERR_INVALID;
        }
        latm_get_value(reader); // taraBufferFullness
    }
    cfg.all_streams_same_time_framing = static_cast<int32_t>(reader.read_bit());
    cfg.num_sub_frames = static_cast<int32_t>(reader.read_bits(6));
    cfg.num_program = static_cast<int32_t>(reader.read_bits(4)) + 1;
    bool other_than_fixed_length = false;
    int stream = 0;
    for (int program = 0; program < cfg.num_program; ++program) {
        // num_program is at most 16 and num_layer at most 8, matching the array bounds, so stream
        // stays below kMaxStreams (128).
        cfg.num_layer[program] = static_cast<int32_t>(reader.read_bits(3)) + 1;
        for (int layer = 0; layer < cfg.num_layer[program]; ++layer, ++stream) {
            cfg.stream_index[program][layer] = stream;
            // The first stream has no useSameConfig bit and always carries a configuration.
            const bool use_same_config = stream == 0 ? false : reader.read_bit() != 0;
            if (!use_same_config) {
                // Version 1 gives the configuration's length in bits; what the parser leaves of it
                // (extensions, fill bits) is skipped, or the fields after it are read from the wrong bits.
                const int64_t config_bits = version == 1 ? int64_t{latm_get_value(reader)} : -1;
                const int64_t config_start = reader.bit_position();
                int result = parse_audio_specific_config(reader, cfg.asc, this, false);
                if (result != MELIORA_OK) {
                    return result;
                }
                if (version == 1) {
                    const int64_t used = reader.bit_position() - config_start;
                    if (used > config_bits) {
                        return MELIORA_ERR_INVALID;
                    }
                    // Example: config_bits 120 with 100 bits parsed skips 20 bits.
                    reader.skip_bits(static_cast<int>(config_bits - used));
                }
                result = check_configuration(cfg.asc.object_type, cfg.asc.sampling_rate, cfg.asc.channel_configuration);
                if (result != MELIORA_OK) {
                    return result;
                }
            }
            const int type = static_cast<int>(reader.read_bits(3));
            cfg.frame_length_type[stream] = type;
            cfg.payload_length[stream] = 0;
            switch (type) {
            case 0:
                reader.skip_bits(8); // latmBufferFullness
                if (!cfg.all_streams_same_time_framing) {
                    reader.skip_bits(6); // coreFrameOffset
                }
                break;
            case 1:
                // Fixed length in bytes: a 9-bit value of 100 gives 120.
                cfg.payload_length[stream] = static_cast<int32_t>(reader.read_bits(9)) + 20;
                break;
            case 2:
                return MELIORA_ERR_INVALID;
            case 3:
            case 4:
            case 5:
                reader.skip_bits(6); // CELPframeLengthTableIndex
                break;
            default:
                reader.skip_bits(1); // HVXCframeLengthTableIndex
                break;
            }
            if (type != 1) {
                other_than_fixed_length = true;
            }
        }
    }
    cfg.stream_count = stream;

    // When every stream is fixed-length, truncation is not taken here, and the reads past the end
    // lead to MELIORA_MORE_DATA.
    if (reader.overrun() && accept_truncated && other_than_fixed_length) {
        cfg.valid = 1;
        config_ = cfg;
        return MELIORA_OK;
    }
    if (reader.read_bit()) { // otherDataPresent: otherDataLenBits
        if (version == 1) {
            latm_get_value(reader);
        } else {
            uint32_t escape;
            // Version 0 otherDataLenBits: 8-bit pieces, each after an escape bit that says whether
            // another piece follows.
            do {
                escape = reader.read_bit();
                reader.skip_bits(8);
                if (reader.overrun()) {
                    return MELIORA_MORE_DATA;
                }
            } while (escape != 0);
        }
    }
    if (reader.read_bit()) {
        reader.skip_bits(8); // crcCheckSum
    }
    // Committed even when the reader overran; the return value then reports more data.
    cfg.valid = 1;
    config_ = cfg;
    return reader.overrun() ? MELIORA_MORE_DATA : MELIORA_OK;
}

int CLATMParser::read_slot_length(CBitstreamReader& reader, int stream)
{
    const int type = config_.frame_length_type[stream];
    // Variable length: bytes are summed while each equals 255; e.g. 255, 255, 10 give 520.
    if (type == 0) {
        int32_t length = 0;
        uint32_t part;
        do {
            part = reader.read_bits(8);
            length += static_cast<int32_t>(part);
            if (reader.overrun()) {
                return MELIORA_MORE_DATA;
            }
        } while (part == 255);
        config_.payload_length[stream] = length;
    } else if (type == 3 || type == 5 || type == 7) {
        config_.payload_length[stream] = static_cast<int32_t>(reader.read_bits(2));
    }
    return MELIORA_OK;
}

int CLATMParser::payload_length_info(CBitstreamReader& reader)
{
    if (config_.all_streams_same_time_framing) {
        for (int stream = 0; stream < config_.stream_count; ++stream) {
            if (read_slot_length(reader, stream) != MELIORA_OK) {
                return MELIORA_MORE_DATA;
            }
        }
    } else {
        // numChunk is 1 to 16, within chunk_stream_.
        chunk_count_ = static_cast<int>(reader.read_bits(4)) + 1;
        for (int chunk = 0; chunk < chunk_count_; ++chunk) {
            int stream = static_cast<int>(reader.read_bits(4));
            if (stream >= config_.stream_count) {
                // An index beyond the configured streams is clamped to the last one.
                stream = config_.stream_count > 0 ? config_.stream_count - 1 : 0;
            }
            chunk_stream_[chunk] = stream;
            if (read_slot_length(reader, stream) != MELIORA_OK) {
                return MELIORA_MORE_DATA;
            }
            if (config_.frame_length_type[stream] == 0) {
                reader.skip_bits(1); // AuEndFlag
            }
        }
    }
    return reader.overrun() ? MELIORA_MORE_DATA : MELIORA_OK;
}

int CLATMParser::copy_payload(CBitstreamReader& reader, int stream)
{
    const int64_t length = config_.payload_length[stream];
    // A slot longer than what is left is still skipped, which sets the overrun flag, and is
    // reported as more data.
    if (length * 8 > reader.bits_left()) {
        reader.skip_bits_no_crc(length * 8);
        return MELIORA_MORE_DATA;
    }
    // Only stream 0 is decoded; other streams' slots are skipped.
    if (stream != 0) {
        reader.skip_bits_no_crc(length * 8);
        return MELIORA_OK;
    }
    payload_.resize(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
        payload_[static_cast<size_t>(i)] = static_cast<uint8_t>(reader.read_bits(8));
    }
    return MELIORA_OK;
}

int CLATMParser::payload_mux(CBitstreamReader& reader)
{
    payload_.clear();
    const int count = config_.all_streams_same_time_framing ? config_.stream_count : chunk_count_;
    for (int i = 0; i < count; ++i) {
        const int stream = config_.all_streams_same_time_framing ? i : chunk_stream_[i];
        if (copy_payload(reader, stream) != MELIORA_OK) {
            return MELIORA_MORE_DATA;
        }
    }
    // The payload reader starts over at bit 0 of the new payload.
    payload_reader_.set_buffer(payload_.empty() ? kEmptyPayload : payload_.data(),
                               static_cast<int64_t>(payload_.size()));
    return MELIORA_OK;
}

int CLATMParser::mux_element_header(CBitstreamReader& reader)
{
    // A handed-over configuration stands in for the header, and no bit is read.
    if (handed_over_) {
        return MELIORA_OK;
    }
    if (reader.read_bit() == 0) {
        return stream_mux_config(reader, false);
    }
    return reader.overrun() ? MELIORA_MORE_DATA : MELIORA_OK;
}

int CLATMParser::access_unit(CBitstreamReader& reader, bool sync_mode)
{
    // Resumes a subframe that began mid-byte (see the step-back below).
    reader.skip_bits_no_crc(pending_skip_bits_);
    pending_skip_bits_ = 0;
    if (subframe_ == 0) {
        // Uses the sync search while LOAS framing was found or no configuration exists yet, and
        // plain LATM headers otherwise.
        const int result = (config_.loas_sync || !config_.valid) ? loas_sync_search(reader) : mux_element_header(reader);
        if (result != MELIORA_OK) {
            return result;
        }
    }
    int result = payload_length_info(reader);
    if (result != MELIORA_OK) {
        return result;
    }
    result = payload_mux(reader);
    if (result != MELIORA_OK || reader.overrun()) {
        return MELIORA_MORE_DATA;
    }
    // numSubFrames is the subframe count minus one: with 1, subframe_ goes 0, 1, 0, and a header
    // is read only at 0.
    subframe_ = subframe_ >= config_.num_sub_frames ? 0 : subframe_ + 1;
    const int fraction = static_cast<int>(reader.bit_position() & 7);
    // Between subframes of one element the reader is left on a byte boundary. E.g. ending at bit
    // 1003, it steps back to 1000, and the next call first skips the 3 bits. After the last
    // subframe it aligns forward instead.
    if (fraction != 0 && subframe_ != 0) {
        reader.skip_bits_no_crc(-fraction);
        pending_skip_bits_ = fraction;
    }
    reader.skip_bits_no_crc((8 - (reader.bit_position() & 7)) & 7);
    // While the format is still being detected, success also needs more than 4 bytes after the
    // unit.
    if (sync_mode && (reader.overrun() || reader.bytes_remaining() <= 4)) {
        return MELIORA_MORE_DATA;
    }
    return MELIORA_OK;
}
