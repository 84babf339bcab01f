/*
 * Builds trace nodes that summarise parts of a channel stream from the already parsed CChannel
 * data instead of tracing each value as it is read. section_data rebuilds sections from sect_cb.
 * scale_factor_data gives low-to-high spans per kind of value, and spectral_data counts non-zero
 * quantised coefficients in bands with spectral codebooks. The remaining functions print counts or
 * bit strings of flags. When complete is false, the node is still written, with empty text or no
 * children.
 */
#include "syntax/SyntaxSummaries.h"

#include <algorithm>
#include <string>

#include "dsp/CFilterBank.h"
#include "input/SyntaxTrace.h"
#include "input/SyntaxTracer.h"
#include "syntax/CChannel.h"
#include "syntax/SyntaxNames.h"

namespace syntax_summaries {
namespace {

bool spectral_codebook(int codebook)
{
    // Only codebooks 1 to 11 carry spectral values; 0, 12, 13, 14 and 15 do not.
    return codebook >= 1 && codebook <= 11;
}

// "low to high", or the one value.
std::string value_range(int low, int high)
{
    return low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
}

// Smallest and largest value added; seen stays false until the first add, which sets both bounds.
struct ValueSpan {
    bool seen = false;
    int low = 0;
    int high = 0;
    void add(int v)
    {
        // For example, add(5) then add(-2) leaves low -2 and high 5.
        low = seen ? std::min(low, v) : v;
        high = seen ? std::max(high, v) : v;
        seen = true;
    }
};

} // namespace

void section_data(SyntaxTracer& tracer, const CChannel& channel, int64_t from, int64_t to, bool complete)
{
    tracer.open("section_data()", from);
    if (complete) {
        // Neighbouring sections with the same codebook cannot be told apart in the parsed data;
        // they show as one.
        int sections = 0;
        for (int g = 0; g < channel.num_window_groups; ++g) {
            for (int k = 0; k < channel.max_sfb;) {
                const int codebook = channel.sect_cb[g][k];
                int end = k + 1;
                while (end < channel.max_sfb && channel.sect_cb[g][end] == codebook) ++end;
                std::string text = std::to_string(codebook);
                if (const char* name = syntax_names::section_codebook(uint32_t(codebook))) text += std::string(" [") + name + "]";
                text += ", sfb " + value_range(k, end - 1);
                // The group index is added only when there is more than one group; every entry
                // spans the whole part's bits, since no per-section positions are kept.
                tracer.text(channel.num_window_groups > 1 ? syntax_trace::indexed("sect_cb", g) : std::string("sect_cb"),
                            text, from, to - from);
                ++sections;
                k = end;
            }
        }
        tracer.describe(std::to_string(sections) + (sections == 1 ? " section" : " sections"));
    }
    tracer.close(to);
}

void scale_factor_data(SyntaxTracer& tracer, const CChannel& channel, int64_t from, int64_t to, bool complete)
{
    std::string text;
    if (complete) {
        ValueSpan scale_factors, noise, intensity;
        for (int g = 0; g < channel.num_window_groups; ++g) {
            for (int sfb = 0; sfb < channel.max_sfb; ++sfb) {
                const int codebook = channel.sect_cb[g][sfb];
                const int value = channel.scale_factor[g][sfb];
                // Bands with codebook 0 or 12 add to no span.
                if (spectral_codebook(codebook)) scale_factors.add(value);
                else if (codebook == 13) noise.add(value);
                else if (codebook == 14 || codebook == 15) intensity.add(value);
            }
        }
        const auto append = [&text](const char* what, const ValueSpan& span) {
            if (!span.seen) return;
            if (!text.empty()) text += ", ";
            text += std::string(what) + " " + value_range(span.low, span.high);
        };
        append("scale factors", scale_factors);
        append("noise energies", noise);
        append("intensity positions", intensity);
    }
    // Written even when incomplete, with empty text.
    tracer.text("scale_factor_data()", text, from, to - from);
}

void spectral_data(SyntaxTracer& tracer, const CChannel& channel, const int32_t* coefficients, int64_t from,
                   int64_t to, bool complete)
{
    std::string text;
    if (complete) {
        // Coefficients are laid out window after window, 128 per short window or 1024 for the long
        // one.
        const int window_length = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE ? 128 : 1024;
        int coded = 0;
        int nonzero = 0;
        int window = 0;
        for (int g = 0; g < channel.num_window_groups; ++g) {
            // window is the first window of group g; group lengths 3 and 5 give windows 0 to 2 and
            // 3 to 7.
            for (int w = window; w < window + channel.window_group_length[g]; ++w) {
                for (int sfb = 0; sfb < channel.max_sfb; ++sfb) {
                    if (!spectral_codebook(channel.sect_cb[g][sfb])) continue;
                    // For example, window 2 with a band border of 16 in a short sequence starts at
                    // 2 * 128 + 16 = 272.
                    const int start = w * window_length + channel.swb_offset[sfb];
                    const int end = w * window_length + channel.swb_offset[sfb + 1];
                    coded += end - start;
                    nonzero += int(std::count_if(coefficients + start, coefficients + end, [](int32_t q) { return q != 0; }));
                }
            }
            window += channel.window_group_length[g];
        }
        text = std::to_string(nonzero) + " of " + std::to_string(coded) + " coded coefficients non-zero";
    }
    tracer.text("spectral_data()", text, from, to - from);
}

void ms_used(SyntaxTracer& tracer, const CChannel& channel, const MsData& ms, int64_t from, int64_t to)
{
    int used = 0;
    for (int g = 0; g < channel.num_window_groups; ++g)
        for (int sfb = 0; sfb < channel.max_sfb; ++sfb) used += ms.ms_used[g][sfb];
    // For example, 4 groups of 12 bands give 48.
    const int bands = channel.num_window_groups * channel.max_sfb;
    tracer.text("ms_used", std::to_string(used) + " of " + std::to_string(bands) + " bands", from, to - from);
}

void flags(SyntaxTracer& tracer, const char* name, const uint8_t* flags, int count, int64_t from)
{
    std::string text;
    // One character per flag, any non-zero byte as '1'; the node covers count bits.
    for (int i = 0; i < count; ++i) text += flags[i] ? '1' : '0';
    tracer.text(name, text, from, count);
}

void scale_factor_grouping(SyntaxTracer& tracer, const CChannel& channel, uint32_t grouping, int64_t from)
{
    std::string text;
    // The 7 grouping bits, highest first, as read from the stream.
    for (int bit = 6; bit >= 0; --bit) text += (grouping >> bit) & 1 ? '1' : '0';
    text += " [" + std::to_string(channel.num_window_groups) + " window groups]";
    tracer.text("scale_factor_grouping", text, from, 7);
}

} // namespace syntax_summaries
