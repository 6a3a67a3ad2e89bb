#pragma once
// Closed-form displacement and displacement gradient of a point source in a homogeneous
// half-space (the point-source solution of Okada, 1992), in complex arithmetic so that it
// serves viscoelastic media through complex moduli (correspondence principle).
#include <array>
#include <cmath>

#include "common/types.hpp"

namespace tirax {

// Output layout [0..11]: ux, uy, uz, dux/dx, duy/dx, duz/dx, dux/dy, duy/dy, duz/dy,
// dux/dz, duy/dz, duz/dz.
using Vec12 = std::array<cplx, 12>;

// The closeness rule of the solution: a coordinate of the observation point relative to the
// source (x, y, or the vertical offset depth + z) whose modulus is below CDC3D0_SMALL is taken
// as exactly zero. A point with all three taken as zero is the source point itself, where the
// solution has no value. Every test "is this the source point?" in TIRAX uses these two
// functions, so that a check made before the run and the solution agree.
inline constexpr double CDC3D0_SMALL = 1.0e-6;  // [m]
inline bool cdc3d0_negligible(double v) { return std::fabs(v) < CDC3D0_SMALL; }
// True when cdc3d0 called with x, y, z and depth returns 1 (the point is on the source).
inline bool cdc3d0_on_source(double x, double y, double z, double depth) {
  return cdc3d0_negligible(x) && cdc3d0_negligible(y) && cdc3d0_negligible(depth + z);
}

// Coordinates: x, y horizontal, z upward (z <= 0 inside the medium, free surface z = 0); the
// source sits at (0, 0, -depth) on a plane striking along x with the given dip (degrees).
// alpha = (la + mu)/(la + 2 mu); pot1..pot4: strike-slip, dip-slip, tensile and inflation
// potencies (moment / mu). Returns 0, or 1 when the point coincides with the source (then all
// outputs are 0). Throws TiraxError for z > 0.
int cdc3d0(cplx alpha, double x, double y, double z, double depth, double dip, cplx pot1,
           cplx pot2, cplx pot3, cplx pot4, Vec12& u);

}  // namespace tirax
