#pragma once
// Time-domain transform: spectra along Re s = sigma -> coseismic value + postseismic series.
#include <array>

#include "common/method.hpp"
#include "common/state.hpp"

namespace tirax {

// Fixed-size work storage of the transform, reused for every series (no allocation per series).
struct TransformWork {
  // w[j], j = 0..L-1 (L = 2 nf): the spectrum to transform (frequency index j), then the
  // transform result at time j*dt'.
  std::array<cplx, 2 * NFMAX> w{};
  // p[k], k = 0..L-1: running integral, the postseismic value at time k*dt' (p[0] = 0).
  std::array<double, 2 * NFMAX> p{};
  // s[n], n = 1..2*Mz: output samples before packing (s[1] coseismic, s[n+1] at time n*dt);
  // s[0] is unused.
  std::array<double, 2 * NFMAX + 1> s{};
  // Exact integration (Method::exact_transform): rot[n] = exp(i 2 pi df n dt) and damp[n] =
  // exp(sigma n dt) of the output times n dt, n = 1..2*Mz-1 (index 0 unused), set once per
  // sub-profile; g[j] = W_j / s_j, j = 0..nf-1.
  std::array<cplx, 2 * NFMAX> rot{};
  std::array<double, 2 * NFMAX> damp{};
  std::array<cplx, NFMAX> g{};
};

// Parameters of one transform, fixed by the cut-off search and the frequency loop.
struct TransformSetup {
  int nf = 0;           // frequency samples (power of two, 64..NFMAX)
  double df = 0;        // frequency step [Hz] = 1 / (2 nt dt)
  double fc = 0;        // cut-off frequency (nf - 1) * df
  bool filter = false;  // anti-alias low-pass (set when the cut-off search hit NFMAX)
  int nt = 0;           // output samples
  double dt = 0;        // output time step [s]
  double sigma = 0;  // real part of the complex frequencies [1/s], for the exact integration
};

// One series of the Green's-function buffer (GreenBuffer::series, slots read and written through
// series_slot): slot -1 the coseismic response, slot j + 1 the spectrum at
// s_j = sigma + i 2 pi j df (j = 0..nf-1). On return slots 1..(nt+1)/2 hold the packed series:
// sample 1 (coseismic, real part of slot -1) and the postseismic samples at n*dt, two per slot.
void transform_series(cplx* ser, const TransformSetup& ts, TransformWork& work);

// The same series by exact integration of the truncated inverse transform at every output time
// (no time step, no interpolation, the damping removed at each sample's own time), in place of
// the FFT, rectangle-rule integration and linear resampling of transform_series, whose damping
// factor, taken one transform step late, scales every postseismic value by exp(pi/nf).
// work.rot and work.damp must hold the output-time factors (set_exact_times).
void transform_series_exact(cplx* ser, const TransformSetup& ts, TransformWork& work);
void set_exact_times(const TransformSetup& ts, TransformWork& work);

// All selected (component, source type) series of the distances ir1..ir2 (0-based,
// inclusive), by exact integration when the method asks for it (Method::exact_transform),
// followed by the free-air term Gr += FREE_AIR * Uz on the packed samples.
void time_transform(GreenBuffer& grn, int ir1, int ir2, const TransformSetup& ts,
                    const Method& method, TransformWork& work);

}  // namespace tirax
