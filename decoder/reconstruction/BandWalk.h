#pragma once
#include "dsp/CFilterBank.h"
#include "syntax/CChannel.h"

namespace reconstruction {

// Calls fn(group, band, first line, width) for every window and band below max_sfb, windows of
// a group one after another; short windows are 128 lines apart.
template <class Fn>
void for_each_band(const CChannel& channel, Fn&& fn)
{
    const int window_length = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE ? 128 : 1024;
    int window = 0;
    for (int g = 0; g < channel.num_window_groups; ++g) {
        for (int sfb = 0; sfb < channel.max_sfb; ++sfb) {
            const int start = channel.swb_offset[sfb];
            const int width = channel.swb_offset[sfb + 1] - start;
            for (int w = 0; w < channel.window_group_length[g]; ++w)
                fn(g, sfb, (window + w) * window_length + start, width);
        }
        window += channel.window_group_length[g];
    }
}

// True where M/S applies to a band of a pair.
inline bool ms_applies(const MsData* ms, int group, int band)
{
    return ms && (ms->ms_mask_present == 2 || (ms->ms_mask_present == 1 && ms->ms_used[group][band]));
}

} // namespace reconstruction
