#pragma once
#include "input/CLATMParser.h"

#include <cstdint>

class CAACBaseReporter;

// The configuration header detection reads and updates.
struct DetectedConfig {
    int32_t stream_format;
    int32_t object_type;
    int32_t sampling_rate;
    int32_t channel_configuration;
};

// Looks for a LATM/LOAS header, an ADTS header and an AudioSpecificConfig, in that order. On
// success updates config (and latm when LATM was found, latm_found set), passes the header-found
// text to the reporter's information callback and returns the bytes it used; on failure passes
// "Header parsing failed" to its error callback and returns 0.
uint32_t detect_header(const uint8_t* data, uint32_t length, DetectedConfig& config, LatmConfig& latm,
                       bool& latm_found, CAACBaseReporter& reporter, lookup_callback lookup);
