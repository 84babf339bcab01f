/*
 * Parses the stream configuration the decoder starts from. This is either an AudioSpecificConfig
 * with its GASpecificConfig and optional SBR/PS signalling, or, when the data begin with a
 * plausible ADTS sync, the profile, rate and channel fields of the ADTS fixed header.
 * parse_audio_specific_config zeroes config, dispatches by object type to parse_ga_specific_config
 * and finally records how many bytes it read. Failures go through fail_text to a given reporter or
 * to the last-error text. An overrun anywhere is reported once, at the end, as missing data.
 */
#include "input/AudioConfigParser.h"

#include "input/AdtsHeader.h"
#include "input/CBitstreamReader.h"
#include "input/ConfigChecks.h"
#include "input/ProgramConfigElement.h"

#include <cstring>

namespace {

constexpr uint32_t kSyncExtensionType = 0x2B7;
constexpr uint32_t kPsSyncExtension = 0x548;

// Index 15 escapes to an explicit 24-bit rate; any other index is looked up in the rate table.
int32_t read_sampling_rate(CBitstreamReader& reader)
{
    const int index = static_cast<int>(reader.read_bits(4));
    if (index == 15) {
        return static_cast<int32_t>(reader.read_bits(24));
    }
    return sampling_rate_of_index(index);
}

// For MSG_OBJECT_TYPE, argument carries the object type; any other form sends text. A sink
// receives the failure through its error callback, and without one the failure becomes the
// last-error text.
void fail_text(CAACBaseReporter* sink, int form, int argument, const char* text)
{
    if (sink != nullptr) {
        if (form == MSG_OBJECT_TYPE) {
            sink->report(MessageKind::Error, MSG_OBJECT_TYPE, argument);
        } else {
            sink->report_error(text);
        }
    } else if (form == MSG_OBJECT_TYPE) {
        CAACBaseReporter::set_last_error(MSG_OBJECT_TYPE, argument);
    } else {
        CAACBaseReporter::set_last_error(MSG_TEXT, text);
    }
}

// Only these object types are parsed with a GASpecificConfig; any other type is rejected as
// unsupported.
bool is_ga_object(int type)
{
    return (type >= 1 && type <= 4) || type == 6 || type == 7;
}

bool is_er_ga_object(int type)
{
    return type == 17 || (type >= 19 && type <= 23);
}

} // namespace

int parse_ga_specific_config(CBitstreamReader& reader, StreamConfig& config, int object_type)
{
    config.frame_length_flag = static_cast<int32_t>(reader.read_bit());
    if (reader.read_bit()) {
        reader.skip_bits(14); // coreCoderDelay
    }
    const bool extension_flag = reader.read_bit() != 0;
    // A channel_configuration of 0 means the layout is carried in a PCE, whose returned channel
    // count replaces the 0.
    if (config.channel_configuration == 0) {
        config.channel_configuration = parse_program_config_element(reader, config.pce);
    }
    if (object_type == 6 || object_type == 20) {
        reader.skip_bits(3); // layerNr
    }
    if (extension_flag) {
        if (object_type == 22) {
            config.num_of_sub_frame = static_cast<int32_t>(reader.read_bits(5));
            config.layer_length = static_cast<int32_t>(reader.read_bits(11));
        }
        if (object_type == 17 || object_type == 19 || object_type == 20 || object_type == 23) {
            reader.skip_bits(3); // the three resilience flags
        }
        // Past the end the flag reads as set; that case is reported as missing data instead.
        if (reader.read_bit() && !reader.overrun()) {
            // This failure always goes to the last-error text, even when the caller passed a sink.
            CAACBaseReporter::set_last_error(MSG_TEXT, "extension_flag3 is set");
            return MELIORA_ERR_UNSUPPORTED;
        }
    }
    return MELIORA_OK;
}

int parse_audio_specific_config(CBitstreamReader& reader, StreamConfig& config, CAACBaseReporter* sink,
                                bool backward_signalling)
{
    // Clearing the whole struct leaves every field the chosen path does not set at 0; ps_present
    // and sbr_present stay -1 unless signalling is read.
    std::memset(&config, 0, sizeof(config));
    const int64_t start_bit = reader.bit_position();
    // start points at the byte holding the first bit; for example, bit 19 gives byte 2.
    config.start = reader.buffer() + (start_bit >> 3);
    config.ps_present = -1;
    config.sbr_present = -1;

    // The ADTS path skips the 16 bits of syncword, ID, layer and protection_absent, then stores
    // profile + 1 as the object type (profile 1 gives 2), skips private_bit and reads the 3-bit
    // channel configuration.
    if (reader.bits_left() >= 32 && adts_plausible(reader.show_bits(32))) {
        reader.skip_bits(16);
        config.object_type = static_cast<int32_t>(reader.read_bits(2)) + 1;
        config.sampling_rate = sampling_rate_of_index(static_cast<int>(reader.read_bits(4)));
        reader.skip_bits(1);
        config.channel_configuration = static_cast<int32_t>(reader.read_bits(3));
    } else {
        int object_type = static_cast<int>(reader.read_bits(5));
        config.sampling_rate = read_sampling_rate(reader);
        config.channel_configuration = static_cast<int32_t>(reader.read_bits(4));
        // Types 5 and 29 signal SBR explicitly, and type 29 also signals PS. The extension rate
        // follows, and then the 5-bit core object type is read in place of the signalling type.
        if (object_type == 5 || object_type == 29) {
            config.extension_object_type = 5;
            config.sbr_present = 1;
            if (object_type == 29) {
                config.ps_present = 1;
            }
            config.extension_sampling_rate = read_sampling_rate(reader);
            object_type = static_cast<int>(reader.read_bits(5));
        }
        config.object_type = object_type;

        int result = MELIORA_OK;
        if (is_ga_object(object_type)) {
            result = parse_ga_specific_config(reader, config, object_type);
        } else if (is_er_ga_object(object_type)) {
            result = parse_ga_specific_config(reader, config, object_type);
            if (result == MELIORA_OK) {
                const uint32_t ep_config = reader.read_bits(2);
                // ep_config values 0 and 1 are accepted without reading anything further.
                if (ep_config == 2 || ep_config == 3) {
                    fail_text(sink, MSG_TEXT, 0, "ErrorProtectionSpecificConfig is not supported");
                    return MELIORA_ERR_UNSUPPORTED;
                }
            }
        } else {
            fail_text(sink, MSG_OBJECT_TYPE, object_type, nullptr);
            return MELIORA_ERR_UNSUPPORTED;
        }
        if (result != MELIORA_OK) {
            return result;
        }

        // The 16-bit minimum covers the 11-bit sync and the 5-bit type. The 11 bits are consumed
        // and counted in length_bytes even when the sync does not match.
        if (backward_signalling && config.extension_object_type != 5 && reader.bits_left() >= 16) {
            if (reader.read_bits(11) == kSyncExtensionType) {
                const uint32_t extension_type = reader.read_bits(5);
                if (extension_type == 5) {
                    config.sbr_present = static_cast<int32_t>(reader.read_bit());
                    if (config.sbr_present == 1) {
                        config.extension_object_type = 5;
                        config.extension_sampling_rate = read_sampling_rate(reader);
                        if (reader.bits_left() > 11 && reader.read_bits(11) == kPsSyncExtension) {
                            config.ps_present = static_cast<int32_t>(reader.read_bit());
                        }
                    }
                }
            }
        }
    }

    // Checked after every path, so a configuration cut short at any field fails here rather than
    // part-way through.
    if (reader.overrun()) {
        fail_text(sink, MSG_TEXT, 0, "Unsufficient data in AudioSpecificConfig");
        return MELIORA_ERR_UNSUPPORTED;
    }
    config.marker = StreamConfig::kParsed;
    // Rounds up to whole bytes; 18 bits read gives (18 + 7) >> 3 = 3.
    config.length_bytes = static_cast<int32_t>((reader.bit_position() - start_bit + 7) >> 3);
    return MELIORA_OK;
}
