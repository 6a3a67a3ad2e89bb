#pragma once
// Per-distance smoothing lengths and norm weights for one (zrec, zs), and the split of the
// distance list into sub-profiles, each of which gets its own wavenumber step.
#include <utility>
#include <vector>

#include "common/state.hpp"

namespace tirax {

// geo.zrec, geo.zs and, for every distance j, with dz = zrec - zs:
//   rsmooth(j) = max(dr1/2, 0.1*sqrt(dz^2 + r(j)^2)) (smoothing_length, wavenumber/feasibility.hpp),
//   rweight(j) = dz^2 + (r(j) + rsmooth(j))^2,
// and the taper shrunk with the accuracy rtaper(j) = 0.04*sqrt(accuracy)*sqrt(dz^2 + r(j)^2)
// (dr1/2 in place of the distance on the source point) for the accurate method.
void compute_weights(const RunParams& par, double zrec, double zs, DepthGeometry& geo);

// The 0-based inclusive (ir1, ir2) pairs of the sub-profiles, in increasing distance order.
// Within one sub-profile the distances stay below g times the effective distance of its first
// member, g being the factor that splits the whole effective-distance range into steps of
// about 2.5.
std::vector<std::pair<int, int>> split_subprofiles(const RunParams& par, const DepthGeometry& geo);

}  // namespace tirax
