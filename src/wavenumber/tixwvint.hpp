#pragma once
// Wavenumber integration for one complex frequency and one run of distances.
#include "common/context.hpp"
#include "common/state.hpp"

namespace tirax {

// Mutable state of the wavenumber integration, allocated once and reused by every call.
struct WvintWorkspace {
  Moduli mod;
  Jumps jumps;
};

// Fills slot `slot` of ctx.grn for distances ir1..ir2 (0-based, inclusive), all 14 components
// and 4 source types. mode -1: coseismic (elastic moduli, no half-space add-back).
void tixwvint(SpectralContext& ctx, int mode, int slot, int ir1, int ir2, cplx s, int nk, int nmax,
              double dk, double accuracy);

}  // namespace tirax
