/*
 * Runs the channel's TNS filters over its spectrum, for one window in a long block or eight
 * windows of 128 coefficients in an eight-short sequence. Each window's filter parameters are
 * gathered into an array and applied up to the lower of two band limits.
 */
#include "reconstruction/TemporalNoiseShaping.h"

#include <algorithm>

#include "dsp/CFilterBank.h"
#include "dsp/TnsFilter.h"
#include "syntax/CChannel.h"

namespace reconstruction {

void temporal_noise_shaping(CChannel& channel)
{
    if (!channel.tns || !channel.tns->present) return;
    const TnsData& tns = *channel.tns;
    const bool short_window = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE;
    const int windows = short_window ? 8 : 1;
    // The lower of the two limits is passed on; for example max_sfb 40 and max_bands 34 give 34.
    const int band_limit = std::min(channel.max_sfb, tns.max_bands);
    for (int w = 0; w < windows; ++w) {
        const int n_filt = tns.n_filt[w];
        if (n_filt == 0) continue;
        meliora::TnsFilterParams filters[4];
        for (int f = 0; f < n_filt; ++f) {
            filters[f].length = tns.length[w][f];
            filters[f].order = tns.order[w][f];
            filters[f].direction = tns.direction[w][f];
            filters[f].coef_compress = tns.coef_compress[w][f];
            filters[f].coef = tns.coef[w][f];
        }
        // Window w starts w * 128 coefficients into the spectrum, so window 3 of a short sequence
        // starts at coefficient 384.
        meliora::tns_apply_window(channel.spectrum() + w * 128, channel.swb_offset, channel.num_swb, band_limit,
                                  tns.max_order, tns.coef_res[w], filters, n_filt);
    }
}

} // namespace reconstruction
