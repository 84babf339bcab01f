/*
 * Turns each decoded raw data block into interleaved PCM bytes in the caller's buffer.
 * render_frame reconstructs the core channels, optionally runs them through the HE-AAC decoder and
 * drops start-up samples. write then maps or downmixes the channels, converts them to the sample
 * format and writes into the target, or into a staging buffer when the target is too small.
 * set_target must precede rendering so capacity_ and written_ describe the current buffer.
 * frames_rendered_, start_skip_ and limit_ carry start-up and length state across frames.
 */
#include "output/COutputManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "SamplingFrequency.h"
#include "output/ChannelMixer.h"
#include "output/SampleConverter.h"
#include "reconstruction/CChannelReconstructor.h"
#include "sbr/CAACPlusDecoder.h"
#include "syntax/CAACDecoder.h"

namespace {

constexpr int kCoreSamples = 1024;
constexpr int kMaxBlockChannels = CAACDecoder::kMaxSlots;
// Tick rate of the skip and limit settings; ticks divided by it give seconds.
constexpr double kClockTicks = 27000000.0;

int core_rate(int sampling_frequency_index)
{
    return aac::SamplingFrequencyOf(sampling_frequency_index);
}

int channels_of_configuration(int channel_configuration)
{
    // Configuration 7 means eight channels; other values are taken as the count, with negative
    // ones treated as 0.
    return channel_configuration == 7 ? 8 : std::max(channel_configuration, 0);
}

} // namespace

COutputManager::COutputManager(const OutputSettings& settings)
    : settings_(settings)
{
    // Out-of-range settings are clamped rather than rejected, so format_ and max_channels_ stay
    // within the converter's and mixer's ranges.
    format_ = std::clamp(settings.sample_format, 0, sample_converter::kFormats - 1);
    bytes_per_sample_ = sample_converter::bytes_per_sample(format_);
    max_channels_ = std::clamp(settings.max_channels, 0, channel_mixer::kMaxOutputChannels);
    // Allocated without throwing; if the allocation fails, render_frame returns -3.
    reconstructor_.reset(new (std::nothrow) CChannelReconstructor());
}

COutputManager::~COutputManager() = default;

void COutputManager::set_target(uint8_t* buffer, int32_t capacity)
{
    target_ = buffer;
    // A null buffer gets zero capacity, so any non-empty write goes to staging.
    capacity_ = buffer ? std::max(capacity, 0) : 0;
    written_ = 0;
}

int COutputManager::flush()
{
    const int64_t pending = staged_ - delivered_;
    const int64_t room = capacity_ - written_;
    // Returns 1 when there is nothing to move or no room, and 0 after copying as much as fits. The
    // staging counters reset only once everything staged has been delivered.
    if (pending <= 0 || room <= 0) return 1;
    const int64_t n = std::min(pending, room);
    std::memcpy(target_ + written_, staging_.get() + delivered_, static_cast<size_t>(n));
    delivered_ += n;
    written_ += static_cast<int32_t>(n);
    if (delivered_ >= staged_) staged_ = delivered_ = 0;
    return 0;
}

void COutputManager::set_skip_and_limit(int rate, int he)
{
    const int delay_mode = settings_.delay_mode == 1 ? 1 : 0;
    if (settings_.start_skip_ticks < 0) {
        static constexpr int kDefaultSkip[2][2] = {{1024, 3117}, {1600, 4230}};
        start_skip_ = kDefaultSkip[delay_mode][he];
    } else {
        // Ticks convert to core samples, doubled for HE: 27000000 ticks at 48000 Hz give 48000
        // samples, or 96000 with HE.
        start_skip_ = static_cast<int64_t>(0.5 + settings_.start_skip_ticks / kClockTicks * rate * (1 + he));
    }
    if (settings_.output_limit_ticks > 0) {
        const int64_t n = static_cast<int64_t>(0.5 + (1 + he) * (settings_.output_limit_ticks / kClockTicks) * rate);
        if (n > 0) limit_ = n;
    }
}

int COutputManager::render_frame(CAACDecoder& decoder, const FrameConfiguration& config, RenderedFrameInfo& info)
{
    const int rate = core_rate(config.sampling_frequency_index);
    info = RenderedFrameInfo{};
    info.sampling_rate = rate;

    if (!reconstructor_) return -3;
    const int rc = reconstructor_->reconstruct(decoder, config.object_type);
    if (rc < 0) return rc;

    // The block's channel count is capped at the slot count, which also bounds the pointer array
    // filled below.
    const int block_channels = std::min(decoder.block_channel_count(), kMaxBlockChannels);
    const float* channels[kMaxBlockChannels] = {};
    int channel_count = 0;
    // The output channel iterator is rewound before and after the walk, which leaves it at the
    // start for whoever iterates next.
    decoder.rewind_output_channels();
    while (CChannel* channel = decoder.next_output_channel()) {
        if (channel_count < kMaxBlockChannels) channels[channel_count++] = channel->time_output();
    }
    decoder.rewind_output_channels();
    int samples = kCoreSamples;

    int he = 0;
    last_block_had_sbr_ = decoder.sbr_present();
    if (decoder.sbr_present() && settings_.he_enabled) {
        const int he_rc = render_he(decoder, rate, block_channels, channels, channel_count);
        if (he_rc < 0) return he_rc;
        he = 1;
        samples = aac_plus_->output_length();
        info.sampling_rate = rate * 2;
        info.he_mode = aac_plus_->frame_has_ps() ? 2 : 1;
        // On the second frame, if the HE output has more channels than the core block, the skip
        // grows by 853, or by 1851 with delay mode 1.
        if (frames_rendered_ == 1 && channel_count > block_channels)
            start_skip_ += settings_.delay_mode == 1 ? 1851 : 853;
    }

    // Skip and limit are set only at the first frame and after the HE decision, so the default
    // table sees whether this stream is HE.
    if (frames_rendered_ == 0) set_skip_and_limit(rate, he);

    int offset = 0;
    int delivered = samples;
    // Whole frames are dropped until the skip is smaller than a frame. A skip of 1600 over
    // 1024-sample frames drops the first frame and leaves 576; the second frame then starts at
    // offset 576 and delivers 448 samples.
    if (start_skip_ >= samples) {
        start_skip_ -= samples;
        delivered = 0;
    } else {
        offset = static_cast<int>(start_skip_);
        delivered = samples - offset;
        start_skip_ = 0;
    }
    const float* shifted[kMaxBlockChannels];
    for (int c = 0; c < channel_count; ++c) shifted[c] = channels[c] + offset;

    // write may cut samples by the limit and channels by max_channels_, so output_bytes comes from
    // the values write puts in info.
    const int write_rc = write(shifted, delivered, channel_count, info, false);
    if (write_rc < 0) return write_rc;
    info.output_bytes = bytes_per_sample_ * info.samples * info.channels;
    ++frames_rendered_;
    last_channels_ = channel_count;
    return 0;
}

int COutputManager::render_he(CAACDecoder& decoder, int rate, int block_channels, const float** channels,
                              int& channel_count)
{
    // A running HE decoder is rebuilt when the core rate or the block's channel count changes.
    if (aac_plus_ && (aac_plus_->core_sample_rate() != rate || aac_plus_->core_channels() != block_channels))
        aac_plus_.reset();
    if (!aac_plus_) {
        try {
            aac_plus_ = std::make_unique<CAACPlusDecoder>(rate, block_channels);
        } catch (const std::bad_alloc&) {
            report_error("Cannot create HE AAC decoder");
            return -3;
        }
    }
    aac_plus_->begin_frame();
    int channel = 0;
    // Each element's SBR payload, stored with its first slot's channel, is decoded against that
    // element's consecutive run of core channel pointers.
    for (int e = 0; e < decoder.block_element_count(); ++e) {
        const BlockElement& element = decoder.block_element(e);
        const SbrPayloadRecord& record = decoder.slot(element.first_slot).channel->sbr;
        SbrPayloadView view;
        view.element_type = record.element_type;
        view.extension_type = record.extension_type;
        view.count = record.count;
        view.bytes = record.bytes;
        const HeElementResult result = aac_plus_->decode_element(e, view, channels + channel, element.channels);
        // CRC and allocation failures are only reported; the remaining elements are still decoded
        // and the function still returns 0.
        if (result == HeElementResult::CrcFailed) report_error("CRC check is unsuccessful");
        if (result == HeElementResult::NoMemory) report_error("Cannot allocate memory for HE AAC decoder");
        channel += element.channels;
    }
    // The caller's channel pointers are replaced by the HE outputs, whose count can differ from
    // the core's.
    channel_count = std::min(aac_plus_->output_channels(), kMaxBlockChannels);
    for (int c = 0; c < channel_count; ++c) channels[c] = aac_plus_->output_channel(c);
    return 0;
}

int COutputManager::render_silent_frame(const FrameConfiguration& config, RenderedFrameInfo& info)
{
    const int rate = core_rate(config.sampling_frequency_index);
    info = RenderedFrameInfo{};
    info.sampling_rate = rate;
    // Silence keeps the channel count of the last rendered frame; before any frame has been
    // rendered, it follows the configuration.
    const int channels = frames_rendered_ > 0 ? last_channels_ : channels_of_configuration(config.channel_configuration);
    int samples = kCoreSamples;
    // A stream that was running HE-AAC stays at its output rate and length while silent.
    if (last_block_had_sbr_ && settings_.he_enabled) {
        info.sampling_rate = rate * 2;
        samples = 2 * kCoreSamples;
    }
    const int rc = write(nullptr, samples, channels, info, true);
    if (rc < 0) return rc;
    info.output_bytes = bytes_per_sample_ * info.samples * info.channels;
    return 0;
}

int COutputManager::prepare_downmix(int source_channels, int channels)
{
    // Coefficients are cached per pair of source and output channel counts and are rebuilt only
    // when either count changes.
    if (downmix_ && downmix_source_ == source_channels && downmix_channels_ == channels) return 0;
    downmix_.reset(new (std::nothrow) float[static_cast<size_t>(source_channels) * channels]);
    if (!downmix_) {
        downmix_source_ = downmix_channels_ = 0;
        report_error("Cannot allocate a buffer for downmix coefficients");
        return -3;
    }
    channel_mixer::downmix_coefficients(source_channels, channels, downmix_.get());
    downmix_source_ = source_channels;
    downmix_channels_ = channels;
    return 0;
}

int COutputManager::interleave(const float* const* source, int samples, int source_channels, int channels)
{
    // Sized for max_channels_, the largest output count, and only ever grown, so later frames
    // reuse it.
    const int64_t needed = static_cast<int64_t>(samples) * max_channels_;
    if (needed > interleave_size_) {
        interleave_.reset(new (std::nothrow) float[static_cast<size_t>(needed)]);
        interleave_size_ = interleave_ ? needed : 0;
        if (!interleave_) {
            report_error("Cannot allocate downmix buffer");
            return -3;
        }
    }
    float* out = interleave_.get();
    // Equal counts, or any output other than mono or stereo, map each source channel to one
    // position without mixing; a negative position drops that channel.
    if (channels == source_channels || (channels != 1 && channels != 2)) {
        // Seven output channels leave two positions without a decoded channel: they stay silent.
        if (channels == 7) std::memset(out, 0, static_cast<size_t>(samples) * channels * sizeof(float));
        for (int i = 0; i < source_channels; ++i) {
            const int position = channel_mixer::output_position(channels, i);
            if (position < 0) continue;
            const float* in = source[i];
            for (int s = 0; s < samples; ++s) out[s * channels + position] = in[s];
        }
        return 0;
    }
    if (prepare_downmix(source_channels, channels) < 0) return -3;
    for (int j = 0; j < channels; ++j) {
        // The coefficients form a channels-by-source matrix, where row j holds the weight of every
        // source channel in output j.
        const float* row = downmix_.get() + j * source_channels;
        for (int s = 0; s < samples; ++s) out[s * channels + j] = 0.0f;
        for (int k = 0; k < source_channels; ++k) {
            const float c = row[k];
            if (c == 0.0f) continue;
            const float* in = source[k];
            for (int s = 0; s < samples; ++s) out[s * channels + j] += c * in[s];
        }
    }
    return 0;
}

void COutputManager::convert_block(int64_t count, bool silent, uint8_t* out) const
{
    if (silent) {
        // Silence is the converted value of 0.0, which for unsigned 8-bit output is not 0x00.
        const float zero = 0.0f;
        uint8_t pattern[4];
        sample_converter::convert(format_, &zero, 1, pattern);
        for (int64_t i = 0; i < count; ++i)
            std::memcpy(out + i * bytes_per_sample_, pattern, static_cast<size_t>(bytes_per_sample_));
        return;
    }
    sample_converter::convert(format_, interleave_.get(), count, out);
}

int COutputManager::write(const float* const* source, int samples, int source_channels, RenderedFrameInfo& info,
                          bool silent)
{
    // A null source without silent only flushes pending staged bytes.
    if (!source && !silent) return flush();

    // While limit_ is not negative, samples are cut to what remains and the remainder shrinks by
    // what is written.
    if (limit_ >= 0) {
        samples = static_cast<int>(std::min<int64_t>(samples, limit_));
        limit_ -= samples;
    }
    int channels = std::min(source_channels, max_channels_);
    // Silent frames are capped at the mixer's output maximum rather than at max_channels_.
    if (silent) channels = std::min(source_channels, channel_mixer::kMaxOutputChannels);
    samples = std::max(samples, 0);
    const int64_t bytes = static_cast<int64_t>(bytes_per_sample_) * channels * samples;

    // 16-bit little-endian output without a downmix goes straight from the channels to the bytes.
    const bool mapped = channels == source_channels || (channels != 1 && channels != 2);
    const bool direct = !silent && mapped && format_ == 2 && std::endian::native == std::endian::little;
    // The direct path reads the source channels itself, so only the other non-silent paths need
    // the interleave buffer.
    if (!silent && !direct && bytes > 0 && interleave(source, samples, source_channels, channels) < 0) return -3;
    const auto convert = [&](uint8_t* out) {
        if (direct) {
            const float* positions[channel_mixer::kMaxOutputChannels] = {};
            for (int i = 0; i < source_channels; ++i) {
                const int position = channel_mixer::output_position(channels, i);
                if (position >= 0) positions[position] = source[i];
            }
            sample_converter::convert_interleaved_s16le(positions, channels, samples, out);
        } else {
            convert_block(static_cast<int64_t>(samples) * channels, silent, out);
        }
    };

    const int64_t room = capacity_ - written_;
    // When the frame does not fit, it is converted whole into staging and as much as fits is
    // copied now; flush delivers the rest into later targets.
    if (bytes > room) {
        if (bytes > staging_size_) {
            staging_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
            staging_size_ = staging_ ? bytes : 0;
            if (!staging_) {
                staged_ = delivered_ = 0;
                report_error("Cannot allocate memory for the output buffer");
                return -3;
            }
        }
        convert(staging_.get());
        staged_ = bytes;
        delivered_ = 0;
        flush();
    } else if (bytes > 0) {
        convert(target_ + written_);
        written_ += static_cast<int32_t>(bytes);
    }
    info.channels = channels;
    info.samples = samples;
    return 0;
}
