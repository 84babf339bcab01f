/*
 * Validates stream configuration values one at a time and maps between sampling rates and
 * sampling_frequency_index values. Most failures store their reason as CAACBaseReporter's last
 * error and return MELIORA_ERR_UNSUPPORTED. check_configuration chains three checks and stops at
 * the first failure, so only that failure's reason is stored.
 */
#include "input/ConfigChecks.h"

#include "SamplingFrequency.h"
#include "input/CAACBaseReporter.h"

namespace {
// Upper bound shared by the channel configuration check and the maximum output channel check; the
// same value is reported in the limit message.
constexpr int32_t kMaxChannelConfiguration = 64;
// Lower bounds of the nominal-frequency ranges of indexes 0 to 10.
constexpr int32_t kRangeStarts[11] = {92017, 75132, 55426, 46009, 37566, 27713, 23004, 18783, 13856, 11502, 9391};
} // namespace

int check_stream_format(int32_t stream_format)
{
    // Only the listed formats pass; unlike the other checks, no reason is stored on failure.
    switch (stream_format) {
    case STREAM_FORMAT_ADTS:
    case STREAM_FORMAT_ADIF:
    case STREAM_FORMAT_RAW:
    case STREAM_FORMAT_LATM:
    case STREAM_FORMAT_UNKNOWN:
        return MELIORA_OK;
    default:
        return MELIORA_ERR_UNSUPPORTED;
    }
}

int check_object_type(int32_t object_type)
{
    // Only the four object type codes 1, 2, 5 and 29 pass; the rejected value goes into the error
    // text.
    if (object_type == 1 || object_type == 2 || object_type == 5 || object_type == 29) {
        return MELIORA_OK;
    }
    CAACBaseReporter::set_last_error(MSG_OBJECT_TYPE, static_cast<int>(object_type));
    return MELIORA_ERR_UNSUPPORTED;
}

int check_sampling_rate(int32_t sampling_rate)
{
    if (sampling_rate < 0) {
        CAACBaseReporter::set_last_error(MSG_TEXT, "Negative sampling rate is not allowed");
        return MELIORA_ERR_UNSUPPORTED;
    }
    return MELIORA_OK;
}

int check_channel_configuration(int32_t channel_configuration)
{
    if (channel_configuration < 0) {
        CAACBaseReporter::set_last_error(MSG_TEXT, "Invalid channel config - number of channels shall not be negative");
        return MELIORA_ERR_UNSUPPORTED;
    }
    // 64 is still accepted; 65 is the first rejected value.
    if (channel_configuration > kMaxChannelConfiguration) {
        CAACBaseReporter::set_last_error(MSG_CHANNEL_LIMIT, static_cast<int>(kMaxChannelConfiguration));
        return MELIORA_ERR_UNSUPPORTED;
    }
    return MELIORA_OK;
}

int check_output_format(int32_t output_format)
{
    if (output_format < 0 || output_format > MELIORA_OUTPUT_FLOAT32) {
        CAACBaseReporter::set_last_error(MSG_TEXT, "Output mode is not supported - use 8/16-bit");
        return MELIORA_ERR_UNSUPPORTED;
    }
    return MELIORA_OK;
}

int check_max_output_channels(int32_t max_output_channels)
{
    if (max_output_channels > kMaxChannelConfiguration) {
        CAACBaseReporter::set_last_error(MSG_CHANNEL_LIMIT, static_cast<int>(kMaxChannelConfiguration));
        return MELIORA_ERR_UNSUPPORTED;
    }
    return MELIORA_OK;
}

int check_configuration(int32_t object_type, int32_t sampling_rate, int32_t channel_configuration)
{
    int result = check_object_type(object_type);
    if (result == MELIORA_OK) {
        result = check_sampling_rate(sampling_rate);
    }
    if (result == MELIORA_OK) {
        result = check_channel_configuration(channel_configuration);
    }
    return result;
}

int32_t sampling_rate_of_index(int index)
{
    return aac::SamplingFrequencyOf(index);
}

int sampling_index_of_rate(int32_t rate)
{
    // 7350 Hz shares the 8000 Hz tables but keeps its own index so the output rate stays right.
    if (rate == aac::SamplingFrequencies[12]) {
        return 12;
    }
    // The scan runs from the highest range start and the first one the rate reaches wins. 44100 is
    // below 46009 but reaches 37566, which gives index 4. Rates below 9391, other than 7350, fall
    // through to 11.
    for (int i = 0; i < 11; ++i) {
        if (rate >= kRangeStarts[i]) {
            return i;
        }
    }
    return 11;
}
