#pragma once
#include "input/CAACBaseReporter.h"
#include "input/CBitstreamReader.h"
#include "input/CLATMParser.h"

#include <cstdint>

struct DecodingState;

// Splits the working input of a decode step into access units by stream format (ADTS, ADIF, raw,
// LATM/LOAS, or not yet known), moving the format from "not yet known" to what it finds.
class CInputManager : public CAACBaseReporter {
public:
    explicit CInputManager(DecodingState* state);

    void init_callbacks(lookup_callback lookup) override;

    // Points the input reader at the working input; 0, or -2 for a null pointer.
    int set_input(const uint8_t* data, int64_t length);
    // 0: access_unit_reader() stands at a raw data block; 1 more data; or a negative code.
    int next_access_unit();

    CBitstreamReader& reader() { return reader_; }
    // The reader a raw data block is decoded from: the LATM payload reader in LATM, else reader().
    CBitstreamReader& access_unit_reader();
    bool in_latm() const { return in_latm_; }
    // Length of the last LATM payload.
    int64_t payload_length() const { return latm_.payload_length(); }
    // First byte of the ADTS frame of the last access unit, in the working input.
    int64_t frame_start() const { return frame_start_; }

    void hand_over_latm(const LatmConfig& config);
    // The LATM configuration in force, or null.
    const StreamConfig* latm_stream_config() const;
    const LatmConfig& latm_config() const { return latm_.config(); }
    // The program_config_element of an ADIF header.
    const PceRecord& adif_pce() const { return adif_pce_; }

private:
    int next_latm_unit();

    DecodingState* state_;
    CBitstreamReader reader_;
    bool has_input_ = false;
    CLATMParser latm_;
    bool in_latm_ = false;
    int64_t frame_start_ = 0;
    PceRecord adif_pce_{};
};
