#include "wavenumber/tixwvint.hpp"

#include "kernels/tixkern.hpp"
#include "wavenumber/wvint_core.hpp"

namespace tirax {

void tixwvint(SpectralContext& ctx, RunMode mode, int slot, int ir1, int ir2, cplx s, int nk,
              int nmax, double dk, double accuracy) {
  wvint_frame(ctx, mode, slot, ir1, ir2, s, [&](const KernelInput& in, cplx la, cplx mu) {
    WvintWorkspace& ws = ctx.ws;
    // The frequency-independent parts of the kernels are held per wavenumber sample across
    // the integrations of a sub-profile (kernels/kernel_cache.hpp).
    ws.kcache.prepare(in, la, mu, ws.nkern + 1);
    ws.nkern = wvint_integrate(ctx, ws, ir1, ir2, nk, nmax, dk, accuracy,
                               [&](long i, double k, Kern& kern) {
                                 tixkern(in, ws.kws, ctx.diag, k, la, mu, kern,
                                         KernelCacheRef{&ws.kcache, i});
                               });
  });
}

}  // namespace tirax
