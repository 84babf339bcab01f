#pragma once
#include <cstdint>
#include <memory>

#include "dsp/MainPredictor.h"

// Side information of temporal noise shaping, per window of the frame.
struct TnsData {
    bool present = false;
    int max_order = 0;  // 20 long Main, 12 long otherwise, 7 short
    int max_bands = 0;  // TNS_MAX_BANDS in force for the window length and rate
    uint8_t n_filt[8] = {};
    uint8_t coef_res[8] = {};
    uint8_t length[8][4] = {};
    uint8_t order[8][4] = {};
    uint8_t direction[8][4] = {};
    uint8_t coef_compress[8][4] = {};
    uint8_t coef[8][4][32] = {};  // raw coefficient fields as read
};

// AAC Main backward-adaptive prediction: side information and the state of 672 predictors.
struct PredictionData {
    static constexpr int kPredictors = 672;
    bool predictor_data_present = false;
    bool predictor_reset = false;
    int predictor_reset_group_number = 0;
    int predicted_bands = 0;  // min(max_sfb, PRED_SFB_MAX)
    uint8_t prediction_used[41] = {};
    meliora::PredictorState state[kPredictors];
};

// Long-term prediction side information: parsed and kept, not used in reconstruction.
struct LtpData {
    bool ltp_data_present = false;
    int ltp_lag = 0;
    int ltp_coef = 0;
    uint8_t ltp_long_used[40] = {};
};

// Mid/side masks of a channel pair (kept by the pair's first channel).
struct MsData {
    int ms_mask_present = 0;
    uint8_t ms_used[8][51] = {};  // per window group and band
};

// The SBR extension payload of a fill element that followed this channel's element.
// bytes[0] holds, in its low four bits, the four bits that follow extension_type; the
// remaining count - 1 bytes follow it, so the sbr_extension_data starts at bit 4 of bytes[0].
struct SbrPayloadRecord {
    int32_t element_type = -1;    // id_syn_ele of the element the fill element followed
    int32_t extension_type = -1;  // 13 SBR data, 14 SBR data with CRC
    int32_t count = 0;            // payload bytes, including bytes[0]
    uint8_t bytes[128] = {};
    void clear() { element_type = -1; extension_type = -1; count = 0; }
};

// One decoded audio channel: its per-frame side information, spectrum and the state that
// carries from frame to frame (overlap, window shape, predictors).
class CChannel {
public:
    enum Role : int { kPairFirst = 1, kPairSecond = 2, kSingle = 3, kLfe = 4 };
    static constexpr int kMaxGroups = 8;
    static constexpr int kMaxBands = 51;

    CChannel();
    virtual ~CChannel();
    CChannel(const CChannel&) = delete;
    CChannel& operator=(const CChannel&) = delete;

    // Makes the three float blocks; false when memory is short.
    bool allocate();
    void zero_samples();

    float* time_output() { return samples_.get(); }
    float* spectrum() { return samples_.get() + 1024; }
    float* overlap() { return samples_.get() + 2048; }
    const float* time_output() const { return samples_.get(); }
    const float* spectrum() const { return samples_.get() + 1024; }

    int role = kSingle;
    int window_sequence = 0;
    int window_shape = 0;
    int previous_window_shape = -1;

    int max_sfb = 0;
    int num_swb = 0;
    const uint16_t* swb_offset = nullptr;  // num_swb + 1 borders of the window length
    int num_window_groups = 1;
    int window_group_length[kMaxGroups] = {1};

    uint8_t sect_cb[kMaxGroups][kMaxBands] = {};
    // Scale factor, noise energy (codebook 13) or intensity position (14, 15) per band.
    int16_t scale_factor[kMaxGroups][kMaxBands] = {};

    std::unique_ptr<TnsData> tns;
    std::unique_ptr<PredictionData> prediction;
    std::unique_ptr<LtpData> ltp;
    std::unique_ptr<MsData> ms;
    SbrPayloadRecord sbr;

private:
    std::unique_ptr<float[]> samples_;
};
