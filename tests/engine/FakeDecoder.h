/*
 * Scripts the decoder stream that the engine opens, and records what the engine does with it.
 * Current() holds one process-wide fake, and every slot function ignores its stream argument and
 * resolves to that fake. So a test sets Current() before the engine opens the stream, and only one
 * fake works at a time. Control codes switch the fake between header detection, where Feed only
 * answers whether a header was found, and decoding. In decoding, each Feed consumes one scripted
 * step and sets the status, reason and output size that later CTRL_GET_STATUS and CTRL_GET_FAILURE
 * calls read back.
 */
#pragma once
#include "meliora.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

// A stand-in for the decoder stream: each decode-mode feed_bytes plays the next scripted step (bytes
// taken, status flags, PCM bytes written, the failure's reason); without a script it takes
// everything and decodes it.
struct FakeStep {
    int64_t taken = -1; // -1: all bytes offered
    int32_t status = STATUS_FRAME_DECODED;
    int32_t output_bytes = 4096;
    const char* reason = "";
};

struct FakeDecoder {
    AACin_Audio_stream slots{};
    bool detecting = false;
    bool header_found = true;
    int32_t init_result = 0;
    OutputBufferRecord* output = nullptr;
    int32_t status = 0;
    const char* reason = "";
    std::deque<FakeStep> script;
    std::vector<uint32_t> controls;     // control codes in the order received
    std::vector<int64_t> feeds;         // lengths offered to decode-mode feed_bytes (-1: null data)
    uint64_t bytes_taken = 0;
    bool released = false;

    static FakeDecoder*& Current()
    {
        static FakeDecoder* current = nullptr;
        return current;
    }

    // With no current fake, Open returns null, so the engine sees the stream fail to open.
    static AACin_Audio_stream* Open(lookup_callback, void*, void*)
    {
        FakeDecoder* fake = Current();
        if (fake == nullptr)
            return nullptr;
        fake->slots.feed_bytes = &Feed;
        fake->slots.control = &Control;
        fake->slots.finish = [](AACin_Audio_stream*, int32_t) {};
        fake->slots.release = [](AACin_Audio_stream*) { Current()->released = true; };
        return &fake->slots;
    }

    static FakeDecoder* Self(AACin_Audio_stream*) { return Current(); }

    static uint32_t Feed(AACin_Audio_stream* s, const uint8_t* data, uint32_t length)
    {
        FakeDecoder* fake = Self(s);
        if (fake->detecting)
            return fake->header_found && data != nullptr ? length : 0;
        fake->feeds.push_back(data == nullptr ? -1 : static_cast<int64_t>(length));
        // Status, reason and output size are cleared before the null check, so a null-data flush
        // reports nothing decoded and no failure; it is still recorded as -1 in feeds.
        fake->status = 0;
        fake->reason = "";
        if (fake->output != nullptr)
            fake->output->size = 0;
        if (data == nullptr)
            return 0;
        FakeStep step;
        if (!fake->script.empty()) {
            step = fake->script.front();
            fake->script.pop_front();
        }
        fake->status = step.status;
        fake->reason = step.reason;
        if (fake->output != nullptr)
            fake->output->size = step.output_bytes;
        // The scripted count is returned as is, even above length, while bytes_taken adds at most
        // length: taken 500 on a 300-byte offer adds 300 and returns 500.
        const uint32_t taken = step.taken < 0 ? length : static_cast<uint32_t>(step.taken);
        fake->bytes_taken += std::min(taken, length);
        return taken;
    }

    static int32_t Control(AACin_Audio_stream* s, int64_t, uint32_t code, void* record, int32_t size)
    {
        FakeDecoder* fake = Self(s);
        fake->controls.push_back(code);
        switch (code) {
        case CTRL_DETECT_HEADER:
            fake->detecting = true;
            return 0;
        case CTRL_INIT_DECODER:
            fake->detecting = false;
            return fake->init_result;
        case CTRL_SET_OUTPUT:
            fake->detecting = false;
            fake->output = static_cast<OutputBufferRecord*>(record);
            return 0;
        case CTRL_GET_STATUS:
            return fake->status;
        case CTRL_GET_FAILURE:
            if (record != nullptr)
                std::snprintf(static_cast<char*>(record), static_cast<size_t>(size), "%s", fake->reason);
            // Answers 1 only when the current status has STATUS_FRAME_ERROR; the reason is copied
            // only when a buffer is given, cut to size bytes including its terminator.
            return (fake->status & STATUS_FRAME_ERROR) ? 1 : 0;
        default:
            return 0;
        }
    }
};
