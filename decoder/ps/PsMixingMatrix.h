#pragma once
#include <complex>

#include "ps/PsTypes.h"

namespace ps {

// The 2x2 matrix that mixes the mono and the decorrelated signal of one parameter band into
// left (h11, h21) and right (h12, h22).
struct MixingMatrix {
  std::complex<float> h11, h12, h21, h22;
};

// The matrix of one envelope from the band's IID and ICC indexes. With a phase history (the
// band's IPD and OPD of the two previous envelopes) the matrix is also rotated by the smoothed
// phases, and the history moves on by this envelope's ipd and opd.
MixingMatrix ComputeMixingMatrix(const FrameParams& p, int iid, int icc, int ipd, int opd, int* ipd_hist,
                                 int* opd_hist);

}  // namespace ps
