/*
 * Turns the scanner's frames, tags and end junk, and the decoder's verdicts, into counts and
 * report entries. OnParsedFrame advances a running stream offset and compares the watched ADTS
 * header fields with the last values seen, adding an entry for each change. The corruption, tag
 * and end-junk calls add entries of their own kinds, each gated by its switch. Failure reasons and
 * tag format names are stored once and referenced from each entry by a 1-based id, where 0 means
 * none.
 */
#include "CStreamEvents.h"

#include <algorithm>
#include <limits>

namespace tessaly {

namespace {

// Entries hold 32-bit frame indices and parameters, so 64-bit values outside that range are pinned
// to the int32 limits instead of wrapping.
int32_t clamp_to_int32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A header field watched for changes, with the entry it makes.
struct watched_field {
    int32_t type;
    uint32_t Tadts_fixed_header::*field;
};

// The split fixes the order of entries within one frame: these three changes come before the
// channel-configuration-zero entry, and the next three after it.
constexpr watched_field kBeforeChannelCheck[] = {
    {CHANGING_PROTECTION, &Tadts_fixed_header::protection_absent},
    {CHANGING_PROFILE, &Tadts_fixed_header::profile},
    {CHANGING_FREQUENCY, &Tadts_fixed_header::sampling_frequency_index},
};

constexpr watched_field kAfterChannelCheck[] = {
    {CHANGING_CHANNELS, &Tadts_fixed_header::channel_configuration},
    {CHANGING_COPYRIGHT, &Tadts_fixed_header::original_copy},
    {CHANGING_HOME, &Tadts_fixed_header::home},
};

} // namespace

void CStreamEvents::Reset()
{
    entries_.clear();
    // shrink_to_fit also returns the memory a long previous run used.
    entries_.shrink_to_fit();
    entry_reasons_.clear();
    entry_reasons_.shrink_to_fit();
    reasons_.clear();
    reason_ids_.clear();
    captured_ = false;
    parsed_ = decoded_ = corrupted_ = 0;
    offset_ = 0;
    previous_length_ = 0;
}

bool CStreamEvents::IsSwitchIndex(int32_t index)
{
    switch (index) {
    case CORRUPTED_FRAME:
    case CHANGING_PROTECTION:
    case CHANGING_PROFILE:
    case CHANGING_FREQUENCY:
    case CHANGING_CHANNELS:
    case CHANGING_COPYRIGHT:
    case CHANGING_HOME:
    case JUNK_AT_THE_END:
    case JUNK_BYTES:
    case MEDIA_TAG:
        return true;
    default:
        return false;
    }
}

bool CStreamEvents::IsAcceptedIndex(int32_t index)
{
    // 1, 2, 4 and 6 name no check but are accepted; 8 (channel configuration 0) cannot be switched.
    return IsSwitchIndex(index) || index == 1 || index == 2 || index == 4 || index == 6;
}

void CStreamEvents::add_new_vector_element(int64_t frame_index, int32_t type, int64_t param1, double param2,
                                           uint32_t reason)
{
    add_entry(frame_index, type, param1, param2, offset_, reason);
}

void CStreamEvents::add_entry(int64_t frame_index, int32_t type, int64_t param1, double param2, int64_t offset,
                              uint32_t reason)
{
    entries_.push_back({clamp_to_int32(frame_index), type, clamp_to_int32(param1), param2, offset});
    entry_reasons_.push_back(reason);
}

uint32_t CStreamEvents::intern_reason(std::string_view reason)
{
    // The offered id is the count before insertion plus one. For a reason already known, the
    // stored id is returned and the offered one is dropped. Example: the first reason gets id 1
    // and sits at reasons_[0], which Reason reaches as id - 1.
    const auto [it, added] = reason_ids_.try_emplace(std::string(reason), static_cast<uint32_t>(reasons_.size() + 1));
    if (added)
        reasons_.push_back(it->first);
    return it->second;
}

std::string_view CStreamEvents::Reason(size_t index) const
{
    const uint32_t id = index < entry_reasons_.size() ? entry_reasons_[index] : 0;
    return id == 0 ? std::string_view() : std::string_view(reasons_[id - 1]);
}

void CStreamEvents::OnParsedFrame(const Tadts_frame* header, int64_t junk_before, int64_t tag_bytes, int32_t length)
{
    // The first parsed header becomes both the initial header and the baseline for the change
    // checks. Frames whose header failed to parse reuse last_seen_, so they raise no change
    // entries.
    if (header != nullptr && !captured_) {
        initial_ = last_seen_ = *header;
        captured_ = true;
    }
    // A frame's offset is the previous frame's offset plus its length plus the junk and tag bytes
    // between them. Example: the prior frame is at 100 with 200 bytes, then 5 junk and 10 tag
    // bytes follow, so offset_ becomes 315.
    offset_ += previous_length_ + junk_before + tag_bytes;
    previous_length_ = length;
    process_parsed_frame(header != nullptr ? *header : last_seen_, junk_before);
}

void CStreamEvents::process_parsed_frame(const Tadts_frame& header, int64_t junk_before)
{
    if (Switch(JUNK_BYTES) && junk_before != 0)
        add_new_vector_element(parsed_, JUNK_BYTES, junk_before, 0.0);
    auto check = [&](const watched_field& watched) {
        if (!Switch(watched.type))
            return;
        const uint32_t value = header.adts_fixed_header.*watched.field;
        uint32_t& seen = last_seen_.adts_fixed_header.*watched.field;
        if (value == seen)
            return;
        // The baseline moves to the new value before reporting, so a field that changes once
        // yields one entry, not one per later frame.
        seen = value;
        // Frequency entries carry the rate from get_sampling_frequency; the other fields carry
        // their raw header value.
        const int64_t param = watched.type == CHANGING_FREQUENCY ? get_sampling_frequency(value) : value;
        add_new_vector_element(parsed_, watched.type, param, 0.0);
    };
    for (const auto& watched : kBeforeChannelCheck)
        check(watched);
    // No switch gates this check: every frame with channel configuration 0 adds an entry.
    if (header.adts_fixed_header.channel_configuration == 0)
        add_new_vector_element(parsed_, VALID_CHANNELS, 0, 0.0);
    for (const auto& watched : kAfterChannelCheck)
        check(watched);
    ++parsed_;
}

void CStreamEvents::OnFrameCorrupted(std::string_view reason)
{
    // The verdict belongs to the frame just parsed: its own index and offset, as for its other events.
    if (Switch(CORRUPTED_FRAME))
        add_new_vector_element(parsed_ - 1, CORRUPTED_FRAME, 0, 0.0, intern_reason(reason));
    // The corrupted count grows whether or not the switch lets the entry through.
    ++corrupted_;
}

void CStreamEvents::OnTag(const char* format, int64_t offset, int64_t size, double timestamp_seconds)
{
    // Tag entries carry the tag's own stream offset instead of offset_, its size as param1 and the
    // timestamp as param2.
    if (Switch(MEDIA_TAG))
        add_entry(parsed_, MEDIA_TAG, size, timestamp_seconds, offset, intern_reason(format));
}

void CStreamEvents::OnEndJunk(int64_t junk)
{
    if (junk != 0 && Switch(JUNK_AT_THE_END))
        add_new_vector_element(parsed_, JUNK_AT_THE_END, junk, 0.0);
}

} // namespace tessaly
