#pragma once
// The complex frequencies s = sigma + i omega at which the spectral driver evaluates the
// response, for the frequency step df = 1/(2 nt dt). All share the real part sigma = 2 pi df
// (with the transform period T = 1/df, exp(-sigma T) = exp(-2 pi)); the imaginary part is df
// itself for the wavenumber-step refinement and 2 pi j df for the cut-off search and the
// frequency samples, j = 0 .. NPROBE - 1 (the cut-off search may probe up to j = 2 NFMAX - 1,
// the frequency loop uses j < NFMAX). The input checks evaluate the rheology at these same
// values, so they are defined once, here.
#include "common/types.hpp"

namespace tirax {

inline constexpr int NPROBE = 2 * NFMAX;  // frequency indices j = 0 .. NPROBE - 1 of a run

inline double damping_sigma(double df) { return TWO_PI_15_DIGITS * df; }
inline cplx refinement_frequency(double df) { return cplx(damping_sigma(df), df); }
inline cplx sample_frequency(double df, int j) { return cplx(damping_sigma(df), TWO_PI_15_DIGITS * j * df); }

}  // namespace tirax
