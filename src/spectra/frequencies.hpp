#pragma once
// The complex frequencies s = sigma + i omega at which the spectral driver evaluates the
// response, for the frequency step df = 1/(2 nt dt). All share the real part sigma, the damping
// of the time transform (damping_sigma); the imaginary part is df itself for the
// wavenumber-step refinement and 2 pi j df for the cut-off search and the frequency samples,
// j = 0 .. NPROBE - 1 (the cut-off search may probe up to j = 2 NFMAX - 1, the frequency loop
// uses j < NFMAX). The input checks evaluate the rheology at these same values, so they are
// defined once, here.
#include "common/types.hpp"

namespace tirax {

inline constexpr int NPROBE = 2 * NFMAX;  // frequency indices j = 0 .. NPROBE - 1 of a run

// Real part of the complex frequencies in units of 2 pi df: 1 in the default mode (the damping
// exp(-sigma T) = exp(-2 pi) over the transform period T = 1/df), 1.5 in the accurate mode. The
// periodic transform adds to every value the one a period later times exp(-sigma T): with
// 2 pi that leaves 2e-3 of the change of the series between T and 1.5 T (a per cent where the
// relaxation is still under way at the end of the window); 3 pi leaves 8e-5. The price, the
// remaining truncation error amplified by exp(sigma t) <= exp(3 pi / 2) at the end of the
// window, stays small once the spectral tail is added in closed form (time transform).
inline constexpr double SIGMA_ACCURATE = 1.5;

// sigma for the frequency step df: 2 pi df, or SIGMA_ACCURATE times that in the accurate mode.
inline double damping_sigma(double df, bool accurate) {
  return accurate ? SIGMA_ACCURATE * (TWO_PI_15_DIGITS * df) : TWO_PI_15_DIGITS * df;
}
// s of the wavenumber-step refinement: sigma + i df.
inline cplx refinement_frequency(double sigma, double df) { return cplx(sigma, df); }
// s of frequency index j: sigma + i 2 pi j df.
inline cplx sample_frequency(double sigma, double df, int j) {
  return cplx(sigma, TWO_PI_15_DIGITS * j * df);
}

}  // namespace tirax
