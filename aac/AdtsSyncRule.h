#pragma once
#include <cstdint>

namespace aac {

// What the first bytes of a position must show for it to be taken for an ADTS header. Every
// position needs the syncword and layer 0; the layers differ in what they ask beyond that, and each
// keeps its own answer: the rules below name them.
struct AdtsSyncRule {
    uint32_t LastSamplingFrequencyIndex; // 15 accepts any index
    bool RejectMpeg2Profile3;            // ID 1 (MPEG-2) with profile 3, which MPEG-2 reserves
};

// The frame mapper and the viewer's scans: any index and profile; the header decode judges the rest.
inline constexpr AdtsSyncRule MapperSyncRule{15, false};
// The file probe and the decoder's header search: up to index 12 (7350 Hz).
inline constexpr AdtsSyncRule ProbeSyncRule{12, true};
// The validation engine's start code: up to index 11, as its reports have always counted.
inline constexpr AdtsSyncRule EngineSyncRule{11, true};

// Whether the available bytes at p (at least 2) begin a header under the rule. A rule that reads
// the third byte answers false when only two are present.
constexpr bool MatchesAdtsSync(const uint8_t* p, int64_t available, const AdtsSyncRule& rule)
{
    if (available < 2 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return false;
    const bool readsThirdByte = rule.LastSamplingFrequencyIndex < 15 || rule.RejectMpeg2Profile3;
    if (!readsThirdByte)
        return true;
    if (available < 3)
        return false;
    const bool mpeg2 = (p[1] & 0x08) != 0;
    const uint32_t profile = p[2] >> 6;
    const uint32_t index = (p[2] >> 2) & 0x0F;
    if (rule.RejectMpeg2Profile3 && mpeg2 && profile == 3)
        return false;
    return index <= rule.LastSamplingFrequencyIndex;
}

} // namespace aac
