#pragma once
// C++ callers of the public C interface: what one feed_bytes call of a MelioraFeedLoop produced.
#include "meliora.h"

#include <cstdint>
#include <span>

struct MelioraFeedStep {
    uint32_t taken = 0;
    int32_t status = 0;
    // The stream's frame information when the step decoded, else null; valid until the next step.
    const FrameInfoRecord* info = nullptr;
    // The PCM the step wrote; valid until the next step.
    std::span<const uint8_t> pcm;
    // The step fed no input: it drained what the decoder still held.
    bool draining = false;

    bool decoded() const { return (status & STATUS_FRAME_DECODED) != 0; }
    bool failed() const { return (status & STATUS_FRAME_ERROR) != 0; }
    // A decoded step that took no input while input was offered only handed out PCM staged earlier;
    // its frame information still describes an older access unit.
    bool new_frame() const { return decoded() && (taken > 0 || draining) && info != nullptr && info->input_bytes > 0; }
};
