#pragma once
// P-SV kernels with buoyancy and gravitational potential, by propagator matrices.
#include "common/diagnostics.hpp"
#include "kernels/kernel_cache.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// Inverse of a 3x3 matrix by cofactors (adjugate over determinant), no singularity test.
void cinv3(const Mat3& s, Mat3& si);

// First dominant mode row of a propagation step (the argument grow of prop_step): the modes
// 0, 2, 4 grow downward, the modes 1, 3, 5 upward.
inline constexpr int GROW_DOWN = 0;
inline constexpr int GROW_UP = 1;

// One normalised propagation step: t = b*y gives the modal amplitudes; the three dominant
// modes (rows grow, grow+2, grow+4: GROW_DOWN or GROW_UP) are renormalised to the
// identity, the other three are damped by eps^2 = exp(-2 k h), and y := a*(normalised
// amplitudes). With rescale_yr the receiver snapshot yr gets the same change of basis and the
// dropped growth factor eps. With lanes = LaneSet::avx2 or avx512 (where available) the
// products run on two rows at once: the same bits.
void prop_step(const Mat6& a, const Mat6& b, Mat63& y, Mat63& yr, double eps, int grow,
               bool rescale_yr, LaneSet lanes = LaneSet::scalar);

// Source level: the weights of the three upper and three lower solutions for every source type
// from (upper solution) - (lower solution) = jump. x holds the four jump vectors (6 x NSRC,
// column j = source type j) and receives the weights; false when the 6 x 6 system is singular.
bool solve_source_level(const Mat63& yup, const Mat63& ylo, cplx* x);

// Receiver value of state row r for one source type: xj holds the weights of the three upper
// (xj[0..2]) and three lower (xj[3..5]) solutions; the receiver snapshots yrup, yrlo carry them.
// Above the source the upper solution applies, below it the lower one, at the source level the
// mean of the two one-sided limits.
cplx receiver_value(const Mat63& yrup, const Mat63& yrlo, const cplx* xj, int r, int lrec,
                    int lsrc);
// receiver_value of every row r = 0..5 and source type j (x: 6 x NSRC as for
// solve_source_level) into out[6 j + r]; with lanes = LaneSet::avx2 or avx512 (where available)
// two rows at once: the same bits.
void receiver_values(const Mat63& yrup, const Mat63& yrlo, const cplx* x, int lrec, int lsrc,
                     cplx* out, LaneSet lanes = LaneSet::scalar);

// Carries the three solutions y (6x3) from level a to level b (level i = top of sublayer i)
// through the sublayer matrices pa (E) and pb (E^-1). In every sublayer the dominant modes are
// renormalised to the identity and their common growth exp(k h) is dropped; the receiver
// snapshot yr gets the same change of basis and factor, so it stays consistent with y.
// Downward (a < b) the growing modes are 0, 2, 4, upward (a > b) 1, 3, 5.
void kogprop(const std::array<Mat6, NSUBMAX>& pa, const std::array<Mat6, NSUBMAX>& pb, int a,
             int b, Mat63& y, Mat63& yr, double k, const Sublayers& sub,
             LaneSet lanes = LaneSet::scalar);

// Writes components 0, 1, 2, 3, 6, 7 (U, sigma, V, tau, Phi, g) of every source type of kern.
// Reads ws.nogravity. With a cache (kernel_cache.hpp) the frequency-independent parts of this
// wavenumber sample are taken from it where held, and stored in it where formed.
void kogpsv(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, Kern& kern,
            KernelCacheRef cache = {});

// kogpsv at the wavenumbers k[0..n-1] (n <= psv_lanes(set), psv_lanes.hpp), lane l with its own
// workspace ws[l], warnings diag[l], kernels kern[l] and cache cache[l]: the layer matrices one
// wavenumber after the other, the propagation and the source level side by side. Every lane is
// the bits and warnings kogpsv gives for it.
void kogpsv_lanes(const KernelInput& in, KernelWorkspace* const* ws, Diagnostics* const* diag,
                  const double* k, Kern* const* kern, const KernelCacheRef* cache, int n,
                  LaneSet set);

}  // namespace tirax
