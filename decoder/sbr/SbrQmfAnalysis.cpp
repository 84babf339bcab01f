#include "sbr/SbrQmfAnalysis.h"

#include <cmath>
#include <cstring>

#include "tables/sbr_tables.h"

namespace {

// 2 * exp(i*pi/64 * (k + 0.5) * (2n - 0.5)), split into real and imaginary matrices
struct AnalysisKernel {
  float re[32][64];
  float im[32][64];
  AnalysisKernel() {
    for (int k = 0; k < 32; ++k)
      for (int n = 0; n < 64; ++n) {
        double phase = M_PI / 64.0 * (k + 0.5) * (2.0 * n - 0.5);
        re[k][n] = static_cast<float>(2.0 * std::cos(phase));
        im[k][n] = static_cast<float>(2.0 * std::sin(phase));
      }
  }
};

const AnalysisKernel& Kernel() {
  static const AnalysisKernel kernel;
  return kernel;
}

}  // namespace

SbrQmfAnalysis::SbrQmfAnalysis() { reset(); }

void SbrQmfAnalysis::reset() { std::memset(x_, 0, sizeof x_); }

void SbrQmfAnalysis::process(const float* in, std::complex<float>* out) {
  std::memmove(x_ + 32, x_, (320 - 32) * sizeof(float));
  for (int j = 0; j < 32; ++j) x_[31 - j] = in[j];
  float u[64];
  for (int n = 0; n < 64; ++n) {
    float sum = 0.0f;
    for (int j = 0; j < 5; ++j) sum += x_[n + 64 * j] * kSbrQmfWindow[2 * (n + 64 * j)];
    u[n] = sum;
  }
  const AnalysisKernel& kern = Kernel();
  for (int k = 0; k < 32; ++k) {
    float re = 0.0f, im = 0.0f;
    for (int n = 0; n < 64; ++n) {
      re += u[n] * kern.re[k][n];
      im += u[n] * kern.im[k][n];
    }
    out[k] = {re, im};
  }
}
