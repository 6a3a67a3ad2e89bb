#pragma once
// The check of the rheology against the complex frequencies of a run, made before any output
// exists.
#include "common/method.hpp"
#include "common/state.hpp"

namespace tirax {

// Checks of the rheology against the time window: the complex shear modulus of every
// viscoelastic model layer must be a finite, non-zero number at every complex frequency the run
// can use (the arithmetic of the quotient overflows for windows too short for the viscosities).
// Fatal, naming the time-sampling line and the model layer.
void check_rheology_range(const RunParams& par, const Method& method, const LayerModel& model);

}  // namespace tirax
