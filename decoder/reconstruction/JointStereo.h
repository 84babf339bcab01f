#pragma once

class CChannel;
struct MsData;

namespace reconstruction {

// left' = left + right, right' = left - right where M/S applies and neither channel carries noise
// nor the right one intensity.
void mid_side_stereo(CChannel& left, CChannel& right, const MsData& ms);

// The right channel's intensity bands from the left channel's values.
void intensity_stereo(const CChannel& left, CChannel& right, const MsData* ms);

} // namespace reconstruction
