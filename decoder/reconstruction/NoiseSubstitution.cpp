#include "reconstruction/NoiseSubstitution.h"

#include "dsp/NoiseGenerator.h"
#include "reconstruction/BandWalk.h"

namespace reconstruction {

namespace {
constexpr int kNoiseBook = 13;
}

void noise_substitution(CChannel& first, CChannel* second)
{
    float* a = first.spectrum();
    float* b = second ? second->spectrum() : nullptr;
    const MsData* ms = second ? first.ms.get() : nullptr;
    if (ms && ms->ms_mask_present == 0) ms = nullptr;
    for_each_band(first, [&](int g, int sfb, int start, int width) {
        const bool first_noise = first.sect_cb[g][sfb] == kNoiseBook;
        const bool second_noise = second && second->sect_cb[g][sfb] == kNoiseBook;
        const uint32_t before = meliora::noise_generator_state();
        if (first_noise) meliora::pns_fill_band(a + start, width, first.scale_factor[g][sfb]);
        if (second_noise) {
            if (first_noise && ms_applies(ms, g, sfb)) meliora::set_noise_generator_state(before);
            meliora::pns_fill_band(b + start, width, second->scale_factor[g][sfb]);
        }
    });
}

} // namespace reconstruction
