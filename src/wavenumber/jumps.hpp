#pragma once
// Point sources as discontinuities: the jump of the eight kernel quantities (U, sigma, V, tau,
// W, T, Phi, g) across the source level is J0 + k*J1 for wavenumber k, with J0, J1 fixed for
// one frequency. Layout of the Jumps arrays: [8*t + i], t = source type, i = kernel quantity.
#include "common/state.hpp"

namespace tirax {

// Jumps of the layered model (sjump0, sjump1), with the complex moduli of the model layer that
// contains the source sublayer, mod.la_c/mu_c[sub.lsub[sub.lsrc]]. kscale multiplies all
// entries (the wavenumber integration passes 1).
void sjumps(const LayerModel& model, const Sublayers& sub, const Moduli& mod, double kscale,
            Jumps& j);

// Jumps of the homogeneous reference half-space (rjump0, rjump1) with the moduli la, mu.
void rjumps(double kscale, cplx la, cplx mu, Jumps& j);

}  // namespace tirax
