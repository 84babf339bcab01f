/*
 * Applies M/S and intensity stereo in place to a pair's spectra, band by band, over the layout
 * that for_each_band walks. M/S works on both channels; intensity writes only the right channel
 * from the left one.
 */
#include "reconstruction/JointStereo.h"

#include "dsp/StereoTools.h"
#include "reconstruction/BandWalk.h"

namespace reconstruction {

void mid_side_stereo(CChannel& left, CChannel& right, const MsData& ms)
{
    float* l = left.spectrum();
    float* r = right.spectrum();
    for_each_band(left, [&](int g, int sfb, int start, int width) {
        if (!ms_applies(&ms, g, sfb)) return;
        const int right_book = right.sect_cb[g][sfb];
        // Noise bands in either channel and intensity bands in the right channel stay as coded.
        if (left.sect_cb[g][sfb] == 13 || right_book == 13 || right_book == 14 || right_book == 15) return;
        meliora::ms_stereo(l + start, r + start, width);
    });
}

void intensity_stereo(const CChannel& left, CChannel& right, const MsData* ms)
{
    const float* l = left.spectrum();
    float* r = right.spectrum();
    for_each_band(right, [&](int g, int sfb, int start, int width) {
        const int book = right.sect_cb[g][sfb];
        if (book != 14 && book != 15) return;
        const bool invert = ms && ms->ms_mask_present == 1 && ms->ms_used[g][sfb];
        // Book 15 gives +1 and book 14 gives -1, and an M/S bit on the band flips the sign: book
        // 14 with ms_used gives +1.
        const float sign = (book == 15) != invert ? 1.0f : -1.0f;
        meliora::intensity_stereo(l + start, r + start, width, sign * meliora::intensity_gain(right.scale_factor[g][sfb]));
    });
}

} // namespace reconstruction
