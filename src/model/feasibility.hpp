#pragma once
// Checks of the layer model made from an accepted input, before any output exists: what would
// overflow in the layer matrices and propagators. Each throws TiraxError naming the model
// layer(s), and the input line concerned where there is one.
#include "common/state.hpp"

namespace tirax {

// Largest ratio of la, mu or rho between two model layers. The propagators meet the stresses
// of one layer (k mu) with the inverse of another's (1/(k mu)) in products of up to a few such
// factors; contrasts of 1e150 overflow them. The complex moduli of the run must keep it too
// (spectra/feasibility.hpp).
inline constexpr double PARAM_CONTRAST_MAX = 1.0e100;

// Checks the model layers made from an accepted profile: every value finite and la, mu and
// rho positive. Reading guarantees this except where the interpolation between two profile
// points of huge values overflows; fatal (naming the 1-based model layer) otherwise.
void check_model_values(const LayerModel& model);

// With gravity: the buoyancy modes must not grow beyond exp(600) across any model layer (in the
// half-space down to the deepest receiver or source); the exponent is gfactor * rho g/K * z.
// Fatal, naming the gravity-factor line and the model layer.
void check_buoyancy_growth(const RunParams& par, const LayerModel& model);

// Contrasts between model layers: la, mu and rho may differ by a factor 1e100 at most, and
// with gravity the buoyancy wavenumbers rho g/K by a factor 1e6. Fatal, naming the two model
// layers (and the gravity-factor line).
void check_contrasts(const RunParams& par, const LayerModel& model);

}  // namespace tirax
