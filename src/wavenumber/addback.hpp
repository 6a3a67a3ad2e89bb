#pragma once
// Closed-form homogeneous half-space terms added to one integrated slot.
#include "common/context.hpp"
#include "common/state.hpp"

namespace tirax {

// Adds to ctx.grn (slot, ir1..ir2, all components and source types) the point-source response
// of the homogeneous half-space with the complex moduli mod.la_c/mu_c of the receiver's model
// layer, and subtracts the one with its elastic moduli. Afterwards each spectrum is the layered
// response minus the elastic half-space response. Throws TiraxError when the observation point
// coincides with the source.
void halfspace_addback(SpectralContext& ctx, const Moduli& mod, int slot, int ir1, int ir2);

// One of the two passes: adds g times the response of the homogeneous half-space with moduli
// la, mu (receiver depth ctx.geo.zrec, source depth ctx.geo.zs, distances ctx.par.r).
void halfspace_pass(SpectralContext& ctx, int slot, int ir1, int ir2, cplx la, cplx mu, double g);

}  // namespace tirax
