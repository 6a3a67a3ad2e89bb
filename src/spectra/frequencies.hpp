#pragma once
// The complex frequencies s = sigma + i omega at which the spectral driver evaluates the
// response, for the frequency step df = 1/(2 nt dt). All share the real part sigma, the damping
// of the time transform (Method::damping_sigma); the imaginary part is df itself for the
// wavenumber-step refinement and 2 pi j df for the cut-off search and the frequency samples,
// j = 0 .. NPROBE - 1 (the cut-off search may probe up to j = 2 NFMAX - 1, the frequency loop
// uses j < NFMAX). The input checks evaluate the rheology at these same values, so they are
// defined once, here.
#include "common/types.hpp"

namespace tirax {

inline constexpr int NPROBE = 2 * NFMAX;  // frequency indices j = 0 .. NPROBE - 1 of a run

// s of the wavenumber-step refinement: sigma + i df.
inline cplx refinement_frequency(double sigma, double df) { return cplx(sigma, df); }
// s of frequency index j: sigma + i 2 pi j df.
inline cplx sample_frequency(double sigma, double df, int j) {
  return cplx(sigma, TWO_PI_15_DIGITS * j * df);
}

}  // namespace tirax
