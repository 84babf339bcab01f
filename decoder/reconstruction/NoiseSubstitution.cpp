/*
 * Fills every codebook-13 band with noise from the shared generator, scaled by the band's scale
 * factor. In a pair under M/S, both channels are walked over the first channel's band layout. The
 * generator state is saved before each band, and it is restored for the second channel where both
 * are noise and M/S applies, so both channels get identical noise.
 */
#include "reconstruction/NoiseSubstitution.h"

#include "dsp/NoiseGenerator.h"
#include "reconstruction/BandWalk.h"

namespace reconstruction {

namespace {

constexpr int kNoiseBook = 13;

void fill_noise_bands(CChannel& channel)
{
    float* spectrum = channel.spectrum();
    for_each_band(channel, [&](int g, int sfb, int start, int width) {
        if (channel.sect_cb[g][sfb] == kNoiseBook) meliora::pns_fill_band(spectrum + start, width, channel.scale_factor[g][sfb]);
    });
}

} // namespace

void noise_substitution(CChannel& first, CChannel* second)
{
    const MsData* ms = second && first.ms && first.ms->ms_mask_present != 0 ? first.ms.get() : nullptr;
    if (!ms) {
        // Without M/S the channels may not even share their window structure.
        fill_noise_bands(first);
        if (second) fill_noise_bands(*second);
        return;
    }
    float* a = first.spectrum();
    float* b = second->spectrum();
    for_each_band(first, [&](int g, int sfb, int start, int width) {
        const bool first_noise = first.sect_cb[g][sfb] == kNoiseBook;
        const bool second_noise = second->sect_cb[g][sfb] == kNoiseBook;
        // This captures the state before the first channel's fill, so it can be rewound below.
        const uint32_t before = meliora::noise_generator_state();
        if (first_noise) meliora::pns_fill_band(a + start, width, first.scale_factor[g][sfb]);
        if (second_noise) {
            // Rewinding makes the second channel replay the first channel's values; otherwise it
            // continues the sequence.
            if (first_noise && ms_applies(ms, g, sfb)) meliora::set_noise_generator_state(before);
            meliora::pns_fill_band(b + start, width, second->scale_factor[g][sfb]);
        }
    });
}

} // namespace reconstruction
