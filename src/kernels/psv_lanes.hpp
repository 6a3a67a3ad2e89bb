#pragma once
// The P-SV propagation and the source-level solution for several wavenumbers at once, one
// wavenumber per SIMD lane.
//
// Within one evaluation the propagation steps and the source-level elimination are chains of
// dependent divisions (the 3x3 inverse of every step, the pivots); wavenumbers are independent of
// each other, so W of them (4 with AVX2, 8 with AVX-512) run side by side, each lane performing
// exactly the operations of prop_step and solve_source_level (kogpsv.hpp) in their order. The
// result of every lane is the bits the one-wavenumber routines give.
//
// Lane blocks: a complex matrix of E entries for W lanes is held as 2 E W doubles, entry e of
// lane l with its real part at [2 e W + l] and its imaginary part at [(2 e + 1) W + l] (a vector
// of real parts followed by a vector of imaginary parts, entry after entry, column-major as the
// matrices themselves).
#include "kernels/cinv_lanes.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// Wavenumbers per batched kernel evaluation under `set`: 8 with AVX-512, 4 with AVX2, else 1
// (one after the other).
inline int psv_lanes(LaneSet set) { return uses_avx2(set) ? static_cast<int>(set) : 1; }

// Largest lane count: the size of the lane blocks callers hold.
inline constexpr int PSV_LANES_MAX = 8;

// Moves matrices of `n` entries between one matrix per lane and a lane block of w lanes:
// m[l] is the matrix of lane l (copies only).
void to_lane_block(const cplx* const* m, int n, int w, double* blk);
void from_lane_block(const double* blk, int n, int w, cplx* const* m);

// prop_step for psv_lanes(set) wavenumbers: lane l steps with the layer matrices *a[l], *b[l]
// (pointers may repeat) and eps[l]; y and yr are lane blocks of 18 entries (6 x 3). Every lane
// is the bits prop_step gives for it; grow and rescale_yr are those of every lane.
void prop_step_lanes(LaneSet set, const Mat6* const* a, const Mat6* const* b, double* y,
                     double* yr, const double* eps, int grow, bool rescale_yr);

// solve_source_level for psv_lanes(set) wavenumbers: yup, ylo lane blocks of 18 entries, x a
// lane block of 6 x NSRC entries (the jump vectors in, the weights out). Bit l of the result is
// set where lane l's system is regular (solve_source_level true); the weights of the other lanes
// are meaningless. Every regular lane is the bits solve_source_level gives for it.
unsigned solve_source_level_lanes(LaneSet set, const double* yup, const double* ylo, double* x);

// The same, one lane after the other with prop_step and solve_source_level themselves (what the
// lanes are checked against).
void prop_step_lanes_reference(LaneSet set, const Mat6* const* a, const Mat6* const* b, double* y,
                               double* yr, const double* eps, int grow, bool rescale_yr);
unsigned solve_source_level_lanes_reference(LaneSet set, const double* yup, const double* ylo,
                                            double* x);

// kogmativ of the gravity-free layer matrix for n <= psv_lanes(set) layers at once: *ei[j] =
// E^-1 at depth z[j] of the layer (la[j], mu[j], rho[j]) at wavenumber k[j], the bits
// kogmativ(*ei[j], lm, z[j], ...) gives for a LayerModes lm filled by kogmodes with nogravity
// (the closed form cannot fail). Under AVX2 or AVX-512 the layers run side by side; otherwise
// one after the other.
void kogmativ_nograv_lanes(LaneSet set, int n, Mat6* const* ei, const double* k, const double* z,
                           const cplx* la, const cplx* mu, const double* rho);
// The same, one layer after the other with kogmativ itself (what the lanes are checked against).
void kogmativ_nograv_lanes_reference(int n, Mat6* const* ei, const double* k, const double* z,
                                     const cplx* la, const cplx* mu, const double* rho);

// kogmat of the gravity-free layer matrix for n <= psv_lanes(set) layers at once: *e[j] = E at
// depth z[j] of the layer (la[j], mu[j], rho[j]) at wavenumber k[j], the bits kogmat(*e[j], lm,
// z[j]) gives for a LayerModes lm filled by kogmodes with nogravity. Under AVX2 or AVX-512 the
// layers run side by side; otherwise one after the other.
void kogmat_nograv_lanes(LaneSet set, int n, Mat6* const* e, const double* k, const double* z,
                         const cplx* la, const cplx* mu, const double* rho);
// The same, one layer after the other with kogmat itself (what the lanes are checked against).
void kogmat_nograv_lanes_reference(int n, Mat6* const* e, const double* k, const double* z,
                                   const cplx* la, const cplx* mu, const double* rho);

}  // namespace tirax
