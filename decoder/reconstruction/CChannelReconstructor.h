#pragma once

#include "dsp/CFilterBank.h"

class CAACDecoder;
class CChannel;

// Turns the parsed channels of a raw data block into 1024 time samples each: inverse
// quantisation, M/S, noise substitution, Main prediction, intensity stereo, TNS and the filter
// bank, element by element in decode order.
class CChannelReconstructor {
public:
    CChannelReconstructor() = default;

    // 0, or a negative code.
    int reconstruct(CAACDecoder& decoder, int object_type);

private:
    void reconstruct_pair(CChannel& left, CChannel& right, int object_type);
    void synthesize(CChannel& channel);

    meliora::CFilterBank filter_bank_;
};
