#pragma once
// Complex (Laplace-domain) moduli of the Burgers-body model layers.
#include "common/state.hpp"

namespace tirax {

// Fills mod.la_c[l], mod.mu_c[l] for every model layer l = 0..nlay-1 at the complex frequency
// s. mode == RunMode::coseismic forces the elastic moduli everywhere. Only the shear modulus
// relaxes: la_c + 2/3 mu_c = la + 2/3 mu for every layer and every s.
void complex_moduli(const LayerModel& model, cplx s, RunMode mode, Moduli& mod);

}  // namespace tirax
