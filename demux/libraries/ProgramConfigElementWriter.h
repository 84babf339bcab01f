#pragma once
#include "meliora.h"

#include <cstdint>
#include <vector>

// Writes a parsed program config element as a raw data block element: the element id, the
// element and its comment, byte aligned relative to the element's first bit.
std::vector<uint8_t> WriteProgramConfigElement(const PceRecord& pce);
