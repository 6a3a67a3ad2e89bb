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

// True when one of the closed-form evaluations of the add-back for the distance r [m], the
// receiver depth zrec and the source depth zs [m] falls on the source point (the closeness
// rule of cdc3d0: every coordinate below 1e-6 m), where halfspace_addback would stop the run.
bool halfspace_singular(double r, double zrec, double zs);

// One of the two passes: adds g times the response of the homogeneous half-space with moduli
// la, mu (receiver depth ctx.geo.zrec, source depth ctx.geo.zs, distances ctx.par.r).
void halfspace_pass(SpectralContext& ctx, int slot, int ir1, int ir2, cplx la, cplx mu, double g);

}  // namespace tirax
