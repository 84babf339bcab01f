#pragma once

class CChannel;

namespace reconstruction {

// Applies the channel's TNS filters, window by window, when it sent TNS data.
void temporal_noise_shaping(CChannel& channel);

} // namespace reconstruction
