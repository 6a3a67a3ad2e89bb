#pragma once
// Wavenumber integration for one complex frequency and one run of distances.
#include <array>
#include <ostream>

#include "common/context.hpp"
#include "common/state.hpp"
#include "kernels/kernel_batch.hpp"
#include "kernels/kernel_cache.hpp"
#include "kernels/workspace.hpp"
#include "wavenumber/asymptote.hpp"
#include "wavenumber/hankel_sums.hpp"

namespace tirax {

// Weights of the axis sums (r -> 0 limits of Ur/r and Ut/r: J_{m-1}(kr)/r and J_{m+1}(kr)/r
// tend to k/2 where they do not vanish) for a source of order m and a sample weight b:
// axsum0 += p P - q Q, axsum1 -= c (p P + q Q).
inline void axis_weights(int m, double b, double& p, double& q) {
  p = 0;
  q = 0;
  if (m == 2) {
    p = b / 2;
  } else if (m == 0) {
    p = -b / 2;
    q = b / 2;
  }
}

// Mutable state of the wavenumber integration, allocated once (on the heap: the sums take
// about 0.8 MB) and reused by every call.
struct WvintWorkspace {
  static constexpr int NSUM = 16;
  Moduli mod;    // complex moduli of the current frequency
  Jumps jumps;   // source jump vectors of the current frequency
  KernelWorkspace kws;  // scratch of the kernel driver
  KernelBatch kbatch;   // kernels at several wavenumbers side by side
  KernelCache kcache;   // frequency-independent kernel parts per wavenumber sample
  // Kernel vector of the current sample. Index layout: [8*t + i], t = source type 0..3,
  // i = 0..7 (U, sigma, V, tau, W, T, Phi, g).
  Kern kern{};
  // Hankel sums per distance, sum and source type. Index layout:
  //   idx(ir, t, n) = (ir*NSUM + n)*NSRC + t, ir = distance 0..400, t = source type 0..3,
  //   n = 0..15: Uz, Ur, Ut, szz, horizontal divergence, (hoop strain), szr, vertical curl,
  //   stz, dUz/dr, (1/r) dUz/dtheta, potential, gravity, dPhi/dr, (1/r) dPhi/dtheta,
  //   (rotation). The four source types of one distance and sum are contiguous (they take the
  //   same operations in the vector lanes of hankel_sums.hpp), the sums of one distance and
  //   type NSRC apart.
  std::array<cplx, NRMAX * NSRC * NSUM> wnsum{};
  std::array<cplx, NRMAX * NSRC * NSUM> wnprev{};  // sums at the previous convergence test
  // Axis sums (first distance 0): r -> 0 limits of Ur/r and Ut/r, per source type, and their
  // values at the previous convergence test.
  std::array<cplx, NSRC> axsum0{}, axsum1{}, axprev0{}, axprev1{};
  // The sums before and after the second-last fine sample (Method::transition_slope): the
  // contributions of the last two fine samples give the slope of the integrand at kf.
  std::array<cplx, NRMAX * NSRC * NSUM> wnsnap0{}, wnsnap1{};
  std::array<cplx, NSRC> axsnap0[2]{}, axsnap1[2]{};
  // Per sample: the kernel combinations of each source type and, per distance whose taper
  // leaves anything, the distance and its scaled Bessel values (hankel_sums.hpp).
  HankelTerms hterms{};
  std::array<HankelJ, NRMAX> hj{};
  std::array<int, NRMAX> hdist{};
  LaneSet lanes = best_lane_set();  // the instruction set of the Hankel sums
  // Large-wavenumber asymptote of the kernels of the latest call (Method::subtract_asymptote),
  // and a stream that swallows the warnings of the kernels evaluated to fit it.
  KernelAsymptote asym;
  std::ostream quiet{nullptr};
  long nkern = 0;  // kernel evaluations made by the latest call
  // False when the latest call ended at the sample limit without passing a convergence test.
  bool converged = true;

  static constexpr std::size_t idx(int ir, int t, int n) {
    return (static_cast<std::size_t>(ir) * NSUM + n) * NSRC + t;
  }
};

// Fills slot `slot` of ctx.grn for distances ir1..ir2 (0-based, inclusive), all 14 components
// and 4 source types. RunMode::coseismic: elastic moduli, no half-space add-back.
void tixwvint(SpectralContext& ctx, RunMode mode, int slot, int ir1, int ir2, cplx s, int nk,
              int nmax, double dk, double accuracy);

}  // namespace tirax
