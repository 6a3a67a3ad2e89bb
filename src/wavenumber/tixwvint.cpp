#include "wavenumber/tixwvint.hpp"

#include "kernels/tixkern.hpp"
#include "wavenumber/wvint_core.hpp"

namespace tirax {

void tixwvint(SpectralContext& ctx, int mode, int slot, int ir1, int ir2, cplx s, int nk, int nmax,
              double dk, double accuracy) {
  wvint_frame(ctx, mode, slot, ir1, ir2, s, [&](const KernelInput& in, cplx la, cplx mu) {
    WvintWorkspace& ws = ctx.ws;
    ws.nkern = wvint_integrate(ctx, ws, ir1, ir2, nk, nmax, dk, accuracy,
                               [&](double k, Kern& kern) {
                                 tixkern(in, ws.kws, ctx.diag, k, la, mu, kern);
                               });
  });
}

}  // namespace tirax
