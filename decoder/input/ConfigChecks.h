#pragma once
#include <cstdint>

// Checks of a stream configuration: 0, or -4 with the reason in the last-error text.
int check_stream_format(int32_t stream_format);
int check_object_type(int32_t object_type);
int check_sampling_rate(int32_t sampling_rate);
int check_channel_configuration(int32_t channel_configuration);
int check_output_format(int32_t output_format);
int check_max_output_channels(int32_t max_output_channels);
// Object type, rate and channel configuration together, in that order.
int check_configuration(int32_t object_type, int32_t sampling_rate, int32_t channel_configuration);

// Sampling rate of a sampling_frequency_index (0 for 13 to 15 and anything outside).
int32_t sampling_rate_of_index(int index);
// sampling_frequency_index of a rate by the nominal-frequency ranges.
int sampling_index_of_rate(int32_t rate);
