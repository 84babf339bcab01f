#pragma once

class CChannel;

namespace reconstruction {

// Replaces every noise band (codebook 13) with generated noise. In a pair, a band that is noise
// in both channels and under M/S gets the same noise in both.
void noise_substitution(CChannel& first, CChannel* second);

} // namespace reconstruction
