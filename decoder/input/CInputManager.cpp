/*
 * Finds the next access unit by trying formats in a fixed order: LATM/LOAS, then ADTS, then ADIF,
 * then raw data blocks. While the stream format is unknown, each failed attempt restores the
 * reader so the next format sees the same bits. A LATM or ADTS success writes
 * state_->stream_format, after which only that format is tried. LATM blocks are decoded from the
 * parser's own payload reader, which is why callers fetch the block reader through
 * access_unit_reader().
 */
#include "input/CInputManager.h"

#include "input/AdifHeader.h"
#include "input/AdtsHeader.h"
#include "input/DecodingState.h"

namespace {
// Fewer bytes than this give MELIORA_MORE_DATA before any ADTS search.
constexpr int64_t kMinimumAdtsBytes = 9;
// A raw data block is reported only when at least this many bytes remain.
constexpr int64_t kMinimumRawBytes = 4;
} // namespace

CInputManager::CInputManager(DecodingState* state) : state_(state) {}

void CInputManager::init_callbacks(lookup_callback lookup)
{
    // The reader and the LATM parser report on their own and need the same callbacks.
    CAACBaseReporter::init_callbacks(lookup);
    reader_.init_callbacks(lookup);
    latm_.init_callbacks(lookup);
}

int CInputManager::set_input(const uint8_t* data, int64_t length)
{
    // Cleared before set_buffer so that a rejected buffer makes next_access_unit refuse to run.
    has_input_ = false;
    const int result = reader_.set_buffer(data, length);
    has_input_ = result == MELIORA_OK;
    return result;
}

CBitstreamReader& CInputManager::access_unit_reader()
{
    return in_latm_ ? latm_.payload_reader() : reader_;
}

void CInputManager::hand_over_latm(const LatmConfig& config)
{
    latm_.hand_over(config);
}

const StreamConfig* CInputManager::latm_stream_config() const
{
    const LatmConfig& config = latm_.config();
    // Null until a configuration is valid and its AudioSpecificConfig was parsed.
    return config.valid && config.asc.marker == StreamConfig::kParsed ? &config.asc : nullptr;
}

int CInputManager::next_latm_unit()
{
    // A failed attempt must leave the reader where it was, so that with the format unknown ADTS
    // and the rest start from the same byte.
    const CBitstreamReader::Position start = reader_.save();
    // The parser works in sync mode only while the format is still unknown.
    const int result = latm_.access_unit(reader_, state_->stream_format == STREAM_FORMAT_UNKNOWN);
    if (result == MELIORA_OK) {
        state_->stream_format = STREAM_FORMAT_LATM;
        in_latm_ = true;
    } else {
        reader_.restore(start);
    }
    return result;
}

int CInputManager::next_access_unit()
{
    if (!has_input_) {
        report_error("Input buffer initialization failed");
        return MELIORA_ERR_INVALID;
    }
    // Per-unit reset: no CRC, no ADTS header and not in LATM until a format says otherwise.
    state_->crc_active = false;
    state_->adts_header.syncword = 0;
    in_latm_ = false;
    // Anything a previous unit left in the CRC region must not leak into this one.
    reader_.crc_pause();
    reader_.crc_reset();

    int32_t& format = state_->stream_format;
    // format refers into the state, so once next_latm_unit sets LATM an unknown format returns
    // here too; any other result while unknown falls through to ADTS.
    if (format == STREAM_FORMAT_LATM || format == STREAM_FORMAT_UNKNOWN) {
        const int result = next_latm_unit();
        if (format == STREAM_FORMAT_LATM) {
            return result;
        }
    }
    if (format == STREAM_FORMAT_ADTS || format == STREAM_FORMAT_UNKNOWN) {
        if (reader_.bytes_remaining() < kMinimumAdtsBytes) {
            return MELIORA_MORE_DATA;
        }
        const CBitstreamReader::Position start = reader_.save();
        const int result = adts_header_search(reader_, state_->adts_header, frame_start_);
        if (result == MELIORA_OK) {
            format = STREAM_FORMAT_ADTS;
            // protection_absent 0 means the frame carries a CRC.
            state_->crc_active = state_->adts_header.protection_absent == 0;
            return MELIORA_OK;
        }
        if (format == STREAM_FORMAT_ADTS) {
            return result;
        }
        reader_.restore(start);
    }
    if (format == STREAM_FORMAT_ADIF || format == STREAM_FORMAT_UNKNOWN) {
        const int result = parse_adif_header(reader_, adif_pce_);
        // Any other ADIF result falls through to treating the input as raw data blocks.
        if (result == MELIORA_OK || result == MELIORA_MORE_DATA) {
            return result;
        }
    }
    return reader_.bytes_remaining() >= kMinimumRawBytes ? MELIORA_OK : MELIORA_MORE_DATA;
}
