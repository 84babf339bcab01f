#pragma once
#include "adts_frame.h"
#include "tessaly.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly {

// What a validation run counts and reports: frame counts, the stream position, the header copies, the
// check switches and the report list.
class CStreamEvents {
public:
    static constexpr int32_t kSwitchCount = 15;

    CStreamEvents() { EnableAllChecks(); }

    // Empties the list and zeroes counts and positions; the switches keep their values.
    void Reset();
    void EnableAllChecks() { switches_.fill(true); }

    // A frame the scanner took, after junk_before bytes of junk and tag_bytes of tags: positions it and
    // runs the per-frame checks.
    void OnParsedFrame(const Tadts_frame* header, int64_t junk_before, int64_t tag_bytes, int32_t length);
    // A tag the scanner found, before the next frame (or at the end).
    void OnTag(const char* format, int64_t offset, int64_t size, double timestamp_seconds);
    // The decoder's verdict on the frame last parsed.
    void OnFrameDecoded() { ++decoded_; }
    void OnFrameCorrupted(std::string_view reason);
    void OnEndJunk(int64_t junk);

    // Switch access by report type code; false when the index names no switch (see IsAcceptedIndex).
    static bool IsAcceptedIndex(int32_t index);
    static bool IsSwitchIndex(int32_t index);
    bool Switch(int32_t index) const { return switches_[static_cast<size_t>(index)]; }
    void SetSwitch(int32_t index, bool on) { switches_[static_cast<size_t>(index)] = on; }

    bool HeaderCaptured() const { return captured_; }
    const Tadts_frame& InitialHeader() const { return initial_; }
    int64_t ParsedCount() const { return parsed_; }
    int64_t DecodedCount() const { return decoded_; }
    int64_t CorruptedCount() const { return corrupted_; }
    const std::vector<vector_element>& Entries() const { return entries_; }
    // Why the decoder failed on the frame of entry index; empty for entries of other kinds.
    std::string_view Reason(size_t index) const;

private:
    void add_new_vector_element(int64_t frame_index, int32_t type, int64_t param1, double param2,
                                uint32_t reason = 0);
    void add_entry(int64_t frame_index, int32_t type, int64_t param1, double param2, int64_t offset, uint32_t reason);
    uint32_t intern_reason(std::string_view reason);
    void process_parsed_frame(const Tadts_frame& header, int64_t junk_before);

    std::array<bool, kSwitchCount> switches_{};
    bool captured_ = false;
    Tadts_frame initial_{};
    Tadts_frame last_seen_{};
    int64_t parsed_ = 0;
    int64_t decoded_ = 0;
    int64_t corrupted_ = 0;
    int64_t offset_ = 0;
    int32_t previous_length_ = 0;
    std::vector<vector_element> entries_;
    // Per entry, 0 or 1 + the index of its reason; a damaged stream repeats a handful of reasons.
    std::vector<uint32_t> entry_reasons_;
    std::vector<std::string> reasons_;
    std::unordered_map<std::string, uint32_t> reason_ids_;
};

} // namespace tessaly
