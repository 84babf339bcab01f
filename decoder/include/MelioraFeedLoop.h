#pragma once
// C++ callers of the public C interface: the decode loop over an initialised stream object. Each
// step hands the stream a fresh output buffer, pushes input through feed_bytes and reports what
// was taken, the status, the frame information and the PCM written.
#include "MelioraFeedStep.h"
#include "meliora.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MelioraFeedLoop {
public:
    MelioraFeedLoop(AACin_Audio_stream* stream, size_t output_capacity) : stream_(stream), pcm_(output_capacity) {}
    // The stream keeps the address of the output record.
    MelioraFeedLoop(const MelioraFeedLoop&) = delete;
    MelioraFeedLoop& operator=(const MelioraFeedLoop&) = delete;

    // One feed_bytes call; a null or empty input drains.
    MelioraFeedStep step(const uint8_t* input, uint32_t length)
    {
        record_.buffer = pcm_.data();
        record_.size = static_cast<int32_t>(pcm_.size());
        stream_->control(stream_, 0, CTRL_SET_OUTPUT, &record_, sizeof record_);
        MelioraFeedStep result;
        result.draining = length == 0;
        result.taken = stream_->feed_bytes(stream_, input, length);
        result.status = stream_->control(stream_, 0, CTRL_GET_STATUS, nullptr, 0);
        if (result.decoded()) {
            FrameInfoRecord* info = nullptr;
            stream_->control(stream_, 0, CTRL_GET_FORMAT, &info, sizeof(FrameInfoRecord));
            result.info = info;
        }
        if (record_.size > 0)
            result.pcm = {pcm_.data(), static_cast<size_t>(record_.size)};
        return result;
    }

    // Steps over data, moving on by what each step took, until all of it is taken or a step neither
    // takes nor decodes anything (the rest is no access unit the decoder can use). on_step sees every
    // step and returns false to stop.
    template <typename OnStep>
    void feed(const uint8_t* data, size_t size, OnStep&& on_step)
    {
        size_t position = 0;
        while (position < size) {
            const MelioraFeedStep result = step(data + position, static_cast<uint32_t>(size - position));
            if (!on_step(result) || (result.taken == 0 && !result.decoded()))
                break;
            position += result.taken;
        }
    }

    // Steps without input for the access units still pending in the decoder and the PCM still
    // staged, until a step hands out nothing; at most max_steps steps. on_step as for feed.
    template <typename OnStep>
    void drain(int max_steps, OnStep&& on_step)
    {
        for (int count = 0; count < max_steps; ++count) {
            const MelioraFeedStep result = step(nullptr, 0);
            if (!on_step(result) || !result.decoded() || result.pcm.empty())
                break;
        }
    }

private:
    AACin_Audio_stream* stream_;
    std::vector<uint8_t> pcm_;
    OutputBufferRecord record_{};
};
