#pragma once
// P-SV kernels with buoyancy and gravitational potential, by propagator matrices.
#include "common/diagnostics.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// Inverse of a 3x3 matrix by cofactors (adjugate over determinant), no singularity test.
void cinv3(const Mat3& s, Mat3& si);

// Carries the three solutions y (6x3) from level a to level b (level i = top of sublayer i)
// through the sublayer matrices pa (E) and pb (E^-1). In every sublayer the dominant modes are
// renormalised to the identity and their common growth exp(k h) is dropped; the receiver
// snapshot yr gets the same change of basis and factor, so it stays consistent with y.
// Downward (a < b) the growing modes are 0, 2, 4, upward (a > b) 1, 3, 5.
void kogprop(const std::array<Mat6, NSUBMAX>& pa, const std::array<Mat6, NSUBMAX>& pb, int a,
             int b, Mat63& y, Mat63& yr, double k, const Sublayers& sub);

// Writes components 0, 1, 2, 3, 6, 7 (U, sigma, V, tau, Phi, g) of every source type of kern.
// Reads ws.nogravity.
void kogpsv(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, Kern& kern);

}  // namespace tirax
