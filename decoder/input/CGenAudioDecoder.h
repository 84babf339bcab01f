#pragma once
#include "input/CAACBaseReporter.h"

class CBitstreamReader;
class CChannel;

// Abstract raw-data-block decoder driven by the engine's decode step.
class CGenAudioDecoder : public CAACBaseReporter {
public:
    // Parses one raw data block at the reader's position: 0 decoded, 1 more data, or a negative code.
    virtual int decode_block(CBitstreamReader& reader) = 0;
    // Inverse quantisation of the channels of the last block.
    virtual int dequantize() = 0;
    // The channel of the next slot in decode order, or null after the last.
    virtual CChannel* next_output_channel() = 0;
};
