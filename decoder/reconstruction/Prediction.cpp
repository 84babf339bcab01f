/*
 * Main profile backward-adaptive prediction of one long-window channel. For each predicted band,
 * the estimate is added where prediction is used, and every predictor is then updated with the
 * reconstructed value; noise bands reset their predictors instead.
 */
#include "reconstruction/Prediction.h"

#include <algorithm>

#include "dsp/CFilterBank.h"
#include "dsp/MainPredictor.h"
#include "syntax/CChannel.h"

namespace reconstruction {

namespace {
constexpr int kNoiseBook = 13;
}

void main_prediction(CChannel& channel)
{
    if (!channel.prediction) return;
    PredictionData& prediction = *channel.prediction;
    // Short windows reset every predictor and skip prediction.
    if (channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE) {
        meliora::predictor_reset_all(prediction.state);
        return;
    }
    float* spectrum = channel.spectrum();
    for (int sfb = 0; sfb < prediction.predicted_bands; ++sfb) {
        // Lines at or beyond kPredictors have no predictor, so each band is clipped there.
        const int end = std::min<int>(channel.swb_offset[sfb + 1], PredictionData::kPredictors);
        meliora::PredictorState* state = prediction.state;
        // A long window has a single group, hence group 0.
        if (channel.sect_cb[0][sfb] == kNoiseBook) {
            // Noise bands carry random values: their predictors start again.
            for (int k = channel.swb_offset[sfb]; k < end; ++k) meliora::predictor_reset(state[k]);
            continue;
        }
        const bool apply = prediction.predictor_data_present && prediction.prediction_used[sfb];
        for (int k = channel.swb_offset[sfb]; k < end; ++k) {
            // The estimate is added before the update, so each predictor learns from the
            // reconstructed value; bands without prediction still update.
            if (apply) spectrum[k] += meliora::predictor_estimate(state[k]);
            meliora::predictor_update(state[k], spectrum[k]);
        }
    }
    // The group reset comes after the whole frame's updates.
    if (prediction.predictor_data_present && prediction.predictor_reset)
        meliora::predictor_reset_group(prediction.state, prediction.predictor_reset_group_number);
}

} // namespace reconstruction
