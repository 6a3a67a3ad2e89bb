#include "spectra/tixspec.hpp"

#include "spectra/spectra_core.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax {

void tixspec(SpectralContext& ctx, int isp, int ir1, int ir2, int nt, double dt, double accuracy) {
  // Depth of the top of the half-space in the computational sublayer stack.
  double hbot = 0;
  for (int i = 0; i < ctx.sub.nsub - 1; ++i) hbot += ctx.sub.hsub[i];
  SpectraView view{ctx.par.r.data(), ctx.geo, hbot, ctx.grn, ctx.diag};
  auto eval = [&ctx](int mode, int slot, int i1, int i2, cplx s, int nk, int nmax, double dk,
                     double acc) { tixwvint(ctx, mode, slot, i1, i2, s, nk, nmax, dk, acc); };
  spectral_synthesis(view, eval, isp, ir1, ir2, nt, dt, accuracy);
}

}  // namespace tirax
