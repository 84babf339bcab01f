/*
 * Recognizes ADTS frames and names their header fields. ReadAACFramePoint is the one test for a
 * frame start: a sync pattern, a header that decodes, and an optional sampling frequency index.
 * AACValidFramePoint, GetAACESFrameLength and IsAACES all build on it, while IsAAC only counts
 * sync patterns under its own sync rule. Both probes skip leading ID3v2 tags, read one bounded
 * block and catch every exception, logging it and answering false. The name functions turn header
 * field values into display text.
 */
#include "AACUtils.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "AdtsHeaderReader.h"
#include "AdtsSyncRule.h"
#include "LogDebugMessage.h"
#include "SamplingFrequency.h"
#include "SharedReadStream.h"
#include "StreamTags.h"

namespace {

constexpr int32_t IsAACESReadSize = 1024 * 1024;
constexpr int32_t IsAACESMaxFrames = 32;
constexpr int32_t IsAACReadSize = 2 * 1024 * 1024;
// IsAAC stops with true at the fifth matching position.
constexpr int32_t IsAACHits = 5;

// Indexed by the 2-bit profile field, so every value that field can hold has an entry.
constexpr std::array<const char*, 4> ProfileNames = {
    "Main Profile", "Low Complexity profile (LC)", "Scalable Sampling Rate profile (SSR)", "Reserved"};

// Indexed by the 3-bit channel_configuration; value 0 has an empty name.
constexpr std::array<const char*, 8> ChannelConfigurationNames = {
    "", "1 - CF", "2 - LF RF", "3 - CF LF RF", "4 - CF LF RF RS", "5 - CF LF RF LS RS", "5+1 - CF LF RF LS RS BF",
    "7+1 - CF LF RF LO RO LS RS BF"};

// A probe reads at most Limit bytes from Start: fewer when the file ends earlier (an unknown size
// reads the limit).
int64_t ReadSize(int64_t Limit, int64_t FileSize, int64_t Start)
{
    // Example: Limit 1 MiB, FileSize 500000 and Start 10 read 499990 bytes; a Start past the end
    // clamps to 0 instead of going negative.
    return FileSize < 0 ? Limit : std::clamp<int64_t>(FileSize - Start, 0, Limit);
}

} // namespace

bool parse_adts_frame(const uint8_t* Data, int32_t Size, Tadts_frame& Frame)
{
    if (aac::ReadAdtsHeader(Data, Size, Frame))
        return true;
    // Any rejection by the header reader ends here; the caller sees only false.
    LogDebugMessage("tsv: Error in parse_adts_frame - insufficient memory.");
    return false;
}

bool ReadAACFramePoint(const uint8_t* Data, int32_t Size, int32_t SamplingFrequencyIndex, Tadts_frame& Frame)
{
    // The cheap sync test runs before the full header decode, and the index filter only looks at a
    // decoded header.
    if (Data == nullptr || !aac::MatchesAdtsSync(Data, Size, aac::MapperSyncRule) || !parse_adts_frame(Data, Size, Frame))
        return false;
    return SamplingFrequencyIndex < 0 || uint32_t(SamplingFrequencyIndex) == Frame.adts_fixed_header.sampling_frequency_index;
}

bool AACValidFramePoint(const uint8_t* Data, int32_t Size, int32_t SamplingFrequencyIndex)
{
    Tadts_frame frame{};
    return ReadAACFramePoint(Data, Size, SamplingFrequencyIndex, frame);
}

bool GetAACESFrameLength(const uint8_t* Data, int32_t Size, int32_t& Length, int32_t SamplingFrequencyIndex)
{
    if (Data == nullptr)
        return false;
    // The search begins one byte past Data so the frame at Data is not found again, and it stops
    // once fewer than 4 bytes remain; a valid start at Data+372 gives Length 372.
    for (int32_t pos = 1; Size - pos >= 4; ++pos) {
        if (AACValidFramePoint(Data + pos, Size - pos, SamplingFrequencyIndex)) {
            Length = pos;
            return true;
        }
    }
    return false;
}

bool IsAACES(const std::string& FileName, int32_t& SamplingFrequencyIndex)
{
    SamplingFrequencyIndex = -1;
    try {
        SharedReadStream stream;
        if (!stream.Open(FileName)) {
            LogDebugMessage("tsv: Error in IsAACES call...");
            return false;
        }
        // The frames that count are those after a tag the stream starts with.
        const int64_t base = SkipID3v2Tags(stream, 0);
        const int64_t fileSize = stream.Size();
        const int64_t want = ReadSize(IsAACESReadSize, fileSize, base);
        // want is 0 when the tag runs to the end of the file; the loop then does nothing, all
        // counters stay zero and index 0 is reported.
        auto buffer = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(want));
        const int64_t read = stream.ReadAt(base, buffer.get(), std::size_t(want));
        stream.Close();
        if (read < 0) {
            LogDebugMessage("tsv: Error in IsAACES call...");
            return false;
        }

        std::array<int32_t, 16> counters{};
        int32_t frames = 0;
        const uint8_t* p = buffer.get();
        int32_t n = static_cast<int32_t>(read);
        // At most IsAACESMaxFrames frames are counted.
        while (n >= 2 && frames < IsAACESMaxFrames) {
            Tadts_frame frame{};
            if (!ReadAACFramePoint(p, n, -1, frame)) {
                // An embedded ID3v2 tag between frames is skipped whole, clipped to the bytes
                // left; any other byte advances by one. The tag test is given the absolute file
                // offset of p.
                const int64_t tag = ID3v2TagSizeAt(p, n, base + (p - buffer.get()), fileSize);
                const int32_t step = tag > 0 ? int32_t(std::min<int64_t>(tag, n)) : 1;
                p += step;
                n -= step;
                continue;
            }
            // The mask keeps the index inside the 16 counters.
            ++counters[frame.adts_fixed_header.sampling_frequency_index & 0xF];
            ++frames;
            int32_t length = 0;
            // The step is the distance to the next valid frame start, not frame_length; counting
            // stops when no further start lies in the buffer.
            if (!GetAACESFrameLength(p, n, length, -1))
                break;
            p += length;
            n -= length;
        }

        // Ties go to the lowest index because only a strictly larger count replaces best.
        int32_t best = 0;
        for (int32_t i = 1; i < 16; ++i)
            if (counters[i] > counters[best])
                best = i;
        SamplingFrequencyIndex = best;
        return true;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsAACES call...");
        SamplingFrequencyIndex = -1;
        return false;
    }
}

bool IsAAC(SharedReadStream& Stream)
{
    try {
        const int64_t start = SkipID3v2Tags(Stream, 0);
        const int64_t want = ReadSize(IsAACReadSize, Stream.Size(), start);
        auto buffer = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(want));
        // Seek and Read move the caller's stream position, unlike the ReadAt that IsAACES uses.
        Stream.Seek(start);
        const int64_t read = Stream.Read(buffer.get(), std::size_t(want));
        if (read < 4)
            return false;
        const uint8_t* data = buffer.get();
        int32_t hits = 0;
        // Every byte offset is tested, so the hits count matching positions, not frames stepped
        // through.
        for (int64_t p = 0; read - p >= 4; ++p) {
            if (aac::MatchesAdtsSync(data + p, read - p, aac::ProbeSyncRule) && ++hits >= IsAACHits)
                return true;
        }
        return false;
    } catch (...) {
        LogDebugMessage("tsv: Error in IsAAC call...");
        return false;
    }
}

std::string GetAACProfileName(int32_t Profile)
{
    if (Profile < 0 || Profile >= int32_t(ProfileNames.size()))
        return "Unknown";
    return ProfileNames[Profile];
}

std::string GetAACSamplingFrequencyName(int32_t SamplingFrequencyIndex)
{
    return std::to_string(GetAACSamplingFrequency(SamplingFrequencyIndex)) + " Hz";
}

int32_t GetAACSamplingFrequency(int32_t SamplingFrequencyIndex)
{
    return aac::SamplingFrequencyOf(SamplingFrequencyIndex);
}

std::string GetAACChannelConfigurationName(int32_t ChannelConfiguration)
{
    if (ChannelConfiguration < 0 || ChannelConfiguration >= int32_t(ChannelConfigurationNames.size()))
        return "Unknown";
    return ChannelConfigurationNames[ChannelConfiguration];
}
