#include "wavenumber/tixwvint.hpp"

#include "kernels/tixkern.hpp"
#include "model/rheology.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/jumps.hpp"
#include "wavenumber/wvint_core.hpp"

namespace tirax {

void tixwvint(SpectralContext& ctx, int mode, int slot, int ir1, int ir2, cplx s, int nk, int nmax,
              double dk, double accuracy) {
  WvintWorkspace& ws = ctx.ws;
  complex_moduli(ctx.model, s, mode, ws.mod);
  sjumps(ctx.model, ctx.sub, ws.mod, 1.0, ws.jumps);
  const int lrec_layer = ctx.sub.lsub[ctx.sub.lrec];
  // Moduli of the receiver's model layer: the reference half-space of the kernels and the
  // strain-to-stress conversion.
  const cplx la = ws.mod.la_c[lrec_layer];
  const cplx mu = ws.mod.mu_c[lrec_layer];
  rjumps(1.0, la, mu, ws.jumps);

  const KernelInput in{ctx.model,        ctx.sub,          ws.mod,           ws.jumps,
                       ctx.par.gfactor,  ctx.par.buoymax,  ctx.par.surfwater};
  ws.nkern = wvint_integrate(ctx, ws, ir1, ir2, nk, nmax, dk, accuracy,
                             [&](double k, Kern& kern) {
                               tixkern(in, ws.kws, ctx.diag, k, la, mu, kern);
                             });
  wvint_store(ctx, ws, slot, ir1, ir2, la, mu);

  // Closed-form half-space terms: they cancel in coseismic runs and elastic receiver layers.
  if (mode != -1 && !ctx.model.elastic[lrec_layer]) halfspace_addback(ctx, ws.mod, slot, ir1, ir2);

  // At the free surface the tractions vanish exactly.
  if (ctx.sub.lrec == 0) {
    for (int t = 0; t < NSRC; ++t)
      for (int ir = ir1; ir <= ir2; ++ir) {
        ctx.grn.at(slot, ir, SZZ, t) = 0.0;
        ctx.grn.at(slot, ir, SZR, t) = 0.0;
        ctx.grn.at(slot, ir, STZ, t) = 0.0;
      }
  }
}

}  // namespace tirax
