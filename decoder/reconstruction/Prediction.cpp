#include "reconstruction/Prediction.h"

#include "dsp/CFilterBank.h"
#include "dsp/MainPredictor.h"
#include "syntax/CChannel.h"

namespace reconstruction {

void main_prediction(CChannel& channel)
{
    if (!channel.prediction) return;
    PredictionData& prediction = *channel.prediction;
    if (channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE) {
        meliora::predictor_reset_all(prediction.state);
        return;
    }
    meliora::main_prediction(channel.spectrum(), prediction.state, channel.swb_offset, prediction.predicted_bands,
                             prediction.predictor_data_present, prediction.prediction_used);
    if (prediction.predictor_data_present && prediction.predictor_reset)
        meliora::predictor_reset_group(prediction.state, prediction.predictor_reset_group_number);
}

} // namespace reconstruction
