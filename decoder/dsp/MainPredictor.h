// The backward-adaptive predictor of AAC Main: one second-order lattice predictor per spectral
// line, with the standard's rounding of stored values to 16-bit mantissas.
#pragma once

#include <cstdint>

namespace meliora {

constexpr int max_predictors = 672;
constexpr int predictor_reset_groups = 30;

struct PredictorState {
  float r0, r1;      // reconstructed values of the last two frames
  float cor0, cor1;  // correlations
  float var0, var1;  // energies
};

void predictor_reset(PredictorState& state);
void predictor_reset_all(PredictorState* states);  // max_predictors states
// group 1..30: the predictors group-1, group+29, group+59, ...
void predictor_reset_group(PredictorState* states, int group);

// One line: returns the prediction from the state, then updates the state with the
// reconstructed value x (after the prediction, if any, was added).
float predictor_estimate(const PredictorState& state);
void predictor_update(PredictorState& state, float x);

// A long-window frame: lines of bands below pred_bands (at most max_predictors) get the
// prediction added where data_present and prediction_used[band] are set; every such line updates.
void main_prediction(float* spectrum, PredictorState* states, const uint16_t* swb_offset,
                     int pred_bands, bool data_present, const uint8_t* prediction_used);

}  // namespace meliora
