#pragma once
// The smoothing length of the wavenumber integration, and the checks of a run's geometry that
// protect the integration and the closed-form half-space terms: a length scale for the
// wavenumbers, no receiver on a source point in a viscoelastic layer.
#include <algorithm>
#include <cmath>

#include "common/state.hpp"

namespace tirax {

// The smoothing length of the wavenumber integration for the receiver-source depth difference
// dz and the distance r, with dr1 the first distance step: rsmooth = max(dr1/2, 0.1 sqrt(dz^2 +
// r^2)). It sets the wavenumber scale of the integration (driver/weights.hpp).
inline double smoothing_length(double dr1, double dz, double r) {
  return std::max(dr1 / 2.0, 0.1 * std::sqrt(dz * dz + r * r));
}

// Smallest smoothing length of the wavenumber integration [m]. The wavenumber samples reach
// up to about 1e5 (pi/10)/rsmooth; the layer matrices of ordinary models give NaN from
// k ~ 1e14 1/m on, so rsmooth must stay well above 1e-9 m.
inline constexpr double RSMOOTH_MIN = 1.0e-6;

// The smallest smoothing length of a run belongs to the first (smallest) distance and the
// receiver depth nearest to a source depth; below RSMOOTH_MIN (0 for a single distance 0 at a
// source depth) the wavenumbers it asks for lie beyond what the kernels can evaluate. Fatal,
// naming the distance line.
void check_length_scale(const RunParams& par);

// A receiver on the source point (first distance 0, a receiver depth equal to a source depth)
// in a viscoelastic layer: the closed-form half-space terms have no value there. Fatal, naming
// the depth; checked after the model is built and before any output exists.
void check_singular_geometry(const RunParams& par, const LayerModel& model);

}  // namespace tirax
