/*
 * Reconstructs each block element once the decoder has dequantised the block. Single channels get
 * noise substitution, Main prediction and synthesis; pairs get M/S first and intensity stereo
 * after prediction. Synthesis runs TNS and then the filter bank, and records the window shape for
 * the next frame's overlap.
 */
#include "reconstruction/CChannelReconstructor.h"

#include "reconstruction/JointStereo.h"
#include "reconstruction/NoiseSubstitution.h"
#include "reconstruction/Prediction.h"
#include "reconstruction/TemporalNoiseShaping.h"
#include "syntax/CAACDecoder.h"

using namespace reconstruction;

namespace {
constexpr int kAacMain = 1;
}

int CChannelReconstructor::reconstruct(CAACDecoder& decoder, int object_type)
{
    // A negative dequantisation result is returned unchanged and nothing is synthesised.
    const int rc = decoder.dequantize();
    if (rc < 0) return rc;
    for (int e = 0; e < decoder.block_element_count(); ++e) {
        const BlockElement& element = decoder.block_element(e);
        CChannel& first = *decoder.slot(element.first_slot).channel;
        if (element.channels == 2) {
            // The right channel of a pair sits in the slot after first_slot.
            reconstruct_pair(first, *decoder.slot(element.first_slot + 1).channel, object_type);
        } else {
            noise_substitution(first, nullptr);
            if (object_type == kAacMain) main_prediction(first);
            synthesize(first);
        }
    }
    return 0;
}

void CChannelReconstructor::reconstruct_pair(CChannel& left, CChannel& right, int object_type)
{
    // A present but all-zero M/S mask counts as no M/S.
    const MsData* ms = left.ms && left.ms->ms_mask_present != 0 ? left.ms.get() : nullptr;
    if (ms) mid_side_stereo(left, right, *ms);
    noise_substitution(left, &right);
    if (object_type == kAacMain) {
        main_prediction(left);
        main_prediction(right);
    }
    // This passes the M/S data even when the mask is 0; intensity_stereo inverts a band only under
    // mask 1.
    intensity_stereo(left, right, left.ms.get());
    synthesize(left);
    synthesize(right);
}

void CChannelReconstructor::synthesize(CChannel& channel)
{
    temporal_noise_shaping(channel);
    // A negative previous shape (none recorded yet) falls back to the current shape.
    const int previous_shape = channel.previous_window_shape < 0 ? channel.window_shape : channel.previous_window_shape;
    filter_bank_.synthesize(channel.spectrum(), channel.window_sequence, channel.window_shape, previous_shape,
                            channel.overlap(), channel.time_output());
    channel.previous_window_shape = channel.window_shape;
}
