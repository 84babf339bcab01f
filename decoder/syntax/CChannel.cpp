/*
 * Allocates a channel's three 1024-float blocks (time output, spectrum, overlap) on first call and
 * zeroes them; later calls reuse and rezero that memory.
 */
#include "syntax/CChannel.h"

#include <cstring>
#include <new>

namespace {
constexpr int kBlock = 1024;
}

CChannel::CChannel() = default;
CChannel::~CChannel() = default;

bool CChannel::allocate()
{
    if (!samples_) samples_.reset(new (std::nothrow) float[3 * kBlock]);
    if (samples_) zero_samples();
    return samples_ != nullptr;
}

void CChannel::zero_samples()
{
    if (samples_) std::memset(samples_.get(), 0, 3 * kBlock * sizeof(float));
}
