#pragma once

class CChannel;

namespace reconstruction {

// AAC Main backward-adaptive prediction of one channel (no-op for channels without predictors).
void main_prediction(CChannel& channel);

} // namespace reconstruction
