/*
 * Finds the first usable stream header in a buffer. It tries LATM/LOAS first, then scans every
 * byte offset for an ADTS header, then reads the whole buffer as an AudioSpecificConfig. Each
 * candidate must both parse and pass check_configuration. The first success copies object type,
 * rate and channel configuration into DetectedConfig, sends a header-found line to the reporter
 * and sets how many bytes the caller skips.
 */
#include "input/HeaderDetection.h"

#include "input/AudioConfigParser.h"
#include "input/CAACBaseReporter.h"
#include "input/CBitstreamReader.h"
#include "input/ConfigChecks.h"

#include <cstdio>

namespace {

constexpr uint32_t kAdtsHeaderBytes = 7;

// with_offset picks between formats with three and four conversions; the format passed must match
// the branch, since snprintf reads exactly that many arguments.
void inform(CAACBaseReporter& reporter, const char* format, const StreamConfig& found, long long offset, bool with_offset)
{
    char text[CAACBaseReporter::kMessageSize];
    if (with_offset) {
        std::snprintf(text, sizeof(text), format, audio_object_type_name(found.object_type),
                      static_cast<int>(found.sampling_rate), static_cast<int>(found.channel_configuration),
                      static_cast<int>(offset));
    } else {
        std::snprintf(text, sizeof(text), format, audio_object_type_name(found.object_type),
                      static_cast<int>(found.sampling_rate), static_cast<int>(found.channel_configuration));
    }
    reporter.report_info(text);
}

void take(DetectedConfig& config, int32_t format, const StreamConfig& found)
{
    config.stream_format = format;
    config.object_type = found.object_type;
    config.sampling_rate = found.sampling_rate;
    config.channel_configuration = found.channel_configuration;
}

bool detect_latm(const uint8_t* data, uint32_t length, DetectedConfig& config, LatmConfig& latm,
                 CAACBaseReporter& reporter, lookup_callback lookup, uint32_t& used)
{
    CBitstreamReader reader(data, length);
    CLATMParser parser;
    parser.init_callbacks(lookup);
    int result = parser.loas_sync_search(reader);
    // When sync search fails but the stream is already known to be LATM, the same buffer is
    // retried as a bare StreamMuxConfig from a restored reader position.
    if (result != MELIORA_OK && config.stream_format == STREAM_FORMAT_LATM) {
        reader.restore(CBitstreamReader::Position{});
        result = parser.stream_mux_config(reader, true);
    }
    if (result != MELIORA_OK || !parser.config().valid) {
        return false;
    }
    latm = parser.config();
    take(config, STREAM_FORMAT_LATM, latm.asc);
    inform(reporter, "LATM header found (%s %dHz %dCh), offset %d bytes", latm.asc, 0, true);
    const int64_t bytes = reader.bytes_used();
    // Clamped so the caller never skips past the end of the buffer.
    used = static_cast<uint32_t>(bytes < length ? bytes : length);
    return true;
}

} // namespace

uint32_t detect_header(const uint8_t* data, uint32_t length, DetectedConfig& config, LatmConfig& latm,
                       bool& latm_found, CAACBaseReporter& reporter, lookup_callback lookup)
{
    latm_found = false;
    if (data != nullptr && length >= 2) {
        uint32_t used = 0;
        // LATM is tried only with at least four bytes; a LATM match ends detection and returns
        // what the LATM parser consumed.
        if (length >= 4 && detect_latm(data, length, config, latm, reporter, lookup, used)) {
            latm_found = true;
            return used;
        }
        // Every offset with at least seven bytes left is a candidate, but only where the byte is
        // 0xFF. A match at offset i returns i + 7, skipping both the bytes before the header and
        // the header itself.
        for (uint32_t i = 0; length >= kAdtsHeaderBytes && i + kAdtsHeaderBytes <= length; ++i) {
            if (data[i] != 0xFF) {
                continue;
            }
            CBitstreamReader reader(data + i, length - i);
            StreamConfig found;
            if (parse_audio_specific_config(reader, found, nullptr, true) == MELIORA_OK &&
                check_configuration(found.object_type, found.sampling_rate, found.channel_configuration) == MELIORA_OK) {
                take(config, STREAM_FORMAT_UNKNOWN, found);
                inform(reporter, "ADTS header found (%s %dHz %dCh), offset %d bytes", found, i, true);
                return i + kAdtsHeaderBytes;
            }
        }
        config.stream_format = STREAM_FORMAT_UNKNOWN;
        CBitstreamReader reader(data, length);
        StreamConfig found;
        if (parse_audio_specific_config(reader, found, nullptr, true) == MELIORA_OK &&
            check_configuration(found.object_type, found.sampling_rate, found.channel_configuration) == MELIORA_OK) {
            take(config, STREAM_FORMAT_UNKNOWN, found);
            inform(reporter, "AudioSpecificConfig found (%s %dHz %dCh)", found, 0, false);
            // For object type 2 only two bytes are reported as used; every other type consumes the
            // whole buffer.
            return found.object_type == 2 ? 2 : length;
        }
    }
    reporter.report_error("Header parsing failed");
    return 0;
}
