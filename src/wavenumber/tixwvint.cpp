#include "wavenumber/tixwvint.hpp"

#include "kernels/tixkern.hpp"
#include "wavenumber/wvint_core.hpp"

#include <cmath>

namespace tirax {

void tixwvint(SpectralContext& ctx, RunMode mode, int slot, int ir1, int ir2, cplx s, int nk,
              int nmax, double dk, double accuracy) {
  wvint_frame(ctx, mode, slot, ir1, ir2, s, [&](const KernelInput& in, cplx la, cplx mu) {
    WvintWorkspace& ws = ctx.ws;
    // The frequency-independent parts of the kernels are held per wavenumber sample across
    // the integrations of a sub-profile (kernels/kernel_cache.hpp).
    ws.kcache.prepare(in, la, mu, ws.nkern + 1);
    // The large-wavenumber asymptote (Method::subtract_asymptote), fitted to four kernel
    // evaluations outside the grid (their warnings, if any, are those of wavenumbers the
    // integration itself may never reach: not reported).
    ws.asym.on = false;
    if (ctx.method.subtract_asymptote) {
      const double k1 = asymptote_k1(ctx.sub, ctx.geo.zrec, ctx.geo.zs, nk * dk);
      if (k1 > 0) {
        Kern y[4];
        Diagnostics quiet{&ws.quiet};
        for (int j = 0; j < 4; ++j)
          tixkern(in, ws.kws, quiet, k1 * static_cast<double>(1 << j), la, mu, y[j]);
        ws.asym.z = std::abs(ctx.geo.zrec - ctx.geo.zs);
        fit_asymptote(k1, y, ws.asym);
        ws.asym.on = true;
      }
    }
    ws.nkern = wvint_integrate(
        ctx, ws, ir1, ir2, nk, nmax, dk, accuracy,
        BatchedKernel{ws.kbatch.width(),
                      [&](long i0, int n, const double* k) -> const Kern* {
                        ws.kbatch.evaluate(in, n, k, la, mu, &ws.kcache, i0);
                        for (int l = 0; l < n; ++l) ws.kbatch.pass_warnings(l, ctx.diag);
                        return ws.kbatch.kern.data();
                      }},
        &ws.asym);
  });
}

}  // namespace tirax
