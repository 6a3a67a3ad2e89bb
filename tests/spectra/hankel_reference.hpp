#pragma once
// An independent evaluation of the spectra of one slot, for measuring what the wavenumber
// integration leaves out: the same reduced kernels (tixkern), integrated against exact Bessel
// functions (the C library's j0, j1, jn) by 8-point Gauss-Legendre panels narrow enough to
// resolve every oscillation of J(k r) and every variation of the kernels, without any taper,
// out to where the kernels have decayed by 1e-15. No step refinement, no table, no convergence
// test: the exact Hankel transforms of the kernels, to about 1e-9. The moduli and jumps of s are
// set up, and the sums turned into components with the half-space terms added, by the frame of
// the wavenumber integration (wvint_frame), which other tests check against closed forms.
// Distances must be positive and the source must not sit at the receiver depth (the kernels
// then decay with exp(-k |zs - zrec|)).
#include <algorithm>
#include <array>
#include <cmath>
#include <math.h>
#include <vector>

#include "common/context.hpp"
#include "kernels/tixkern.hpp"
#include "model/rheology.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/jumps.hpp"
#include "wavenumber/tixwvint.hpp"
#include "wavenumber/wvint_core.hpp"
#include "talbot.hpp"

namespace tirax::testing {

// Nodes and weights of the 8-point Gauss-Legendre rule on [-1, 1].
inline constexpr std::array<double, 8> GL_X = {
    -0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
    0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
inline constexpr std::array<double, 8> GL_W = {
    0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
    0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

// Fills slot `slot` of ctx.grn for the distances ir1..ir2 with the exact Hankel transforms of
// the reduced kernels at the complex frequency s (mode as in tixwvint).
//
// A receiver at the source depth (kernels that do not decay) needs fit_k1 > 0: the
// large-wavenumber asymptote d k + c0 + c1/k + c2/k^2 of every kernel entry, fitted to the
// kernels at fit_k1 .. 8 fit_k1, is integrated in closed form (wavenumber/asymptote.hpp, whose
// transforms are checked against quadrature and Weber's integrals on their own) and the
// remainder, which falls like 1/k^3, by the quadrature below out to kend_at_source, under the
// Gaussian exp(-(a k)^2/2), a = 8/kend_at_source: a hard end would leave the tail of the fit's
// error times k^2 J(k r) in the sums weighted with k^2 (the taper changes the remainder's
// transform by (a/r)^2, 1e-4 at r = 2 km for kend_at_source = 0.5 1/m).
inline void hankel_reference(SpectralContext& ctx, RunMode mode, int slot, int ir1, int ir2,
                             cplx s, double fit_k1 = 0.0, double kend_at_source = 0.0) {
  wvint_frame(ctx, mode, slot, ir1, ir2, s, [&](const KernelInput& in, cplx la, cplx mu) {
    WvintWorkspace& ws = ctx.ws;
    for (int ir = ir1; ir <= ir2; ++ir)
      for (int t = 0; t < NSRC; ++t)
        for (int n = 0; n < WvintWorkspace::NSUM; ++n)
          ws.wnsum[WvintWorkspace::idx(ir, t, n)] = 0.0;
    ws.axsum0.fill(0.0);
    ws.axsum1.fill(0.0);
    KernelAsymptote asym;
    if (fit_k1 > 0) {
      Kern y[4];
      for (int j = 0; j < 4; ++j) tixkern(in, ws.kws, ctx.diag, fit_k1 * (1 << j), la, mu, y[j]);
      asym.z = std::fabs(ctx.geo.zrec - ctx.geo.zs);
      fit_asymptote(fit_k1, y, asym);
      asym.on = true;
      asymptote_sums(ctx, asym, ir1, ir2, false);
    }

    // Panel width: a quarter of the half period of J(k r_max), a quarter of the inverse depth of
    // the deepest interface of the stack, and near k = 0 a tenth of the buoyancy wavenumber.
    double zmax = std::max(ctx.geo.zrec, ctx.geo.zs);
    double hsum = 0;
    for (int i = 0; i < ctx.sub.nsub - 1; ++i) hsum += ctx.sub.hsub[i];
    zmax = std::max({zmax, hsum, 1.0});
    const double h = std::min(M_PI / (4.0 * ctx.par.r[ir2]), 0.25 / zmax);
    const double kg = ctx.par.gfactor * ctx.par.buoymax;
    const double hg = kg > 0 ? std::min(h, 0.1 * kg) : h;
    const double dz = std::fabs(ctx.geo.zrec - ctx.geo.zs);
    const double kend = fit_k1 > 0 ? kend_at_source : 36.0 / dz;  // exp(-36) ~ 2e-16

    Kern& kern = ws.kern;
    double k0 = 0;
    while (k0 < kend) {
      const double width = k0 < 20.0 * kg ? hg : h;
      for (int q = 0; q < 8; ++q) {
        const double k = k0 + 0.5 * width * (1.0 + GL_X[q]);
        const double w = 0.5 * width * GL_W[q];
        tixkern(in, ws.kws, ctx.diag, k, la, mu, kern);
        if (asym.on) {
          asym.subtract(k, kern);
          const double ak = 8.0 * k / kend_at_source;
          for (cplx& v : kern) v *= std::exp(-ak * ak / 2);
        }
        for (int ir = ir1; ir <= ir2; ++ir) {
          const double x = k * ctx.par.r[ir];
          // The C library's Bessel functions (accurate to a few units of 1e-16), not the table.
          const double b0 = ::j0(x), b1 = ::j1(x);
          const double jn[5] = {-b1, b0, b1, ::jn(2, x), ::jn(3, x)};
          for (int t = 0; t < NSRC; ++t) {
            const cplx* y = kern.data() + 8 * t;
            const double c = SRCSIGN[t];
            const int m = SRCORDER[t];
            const double jm_ = jn[m] * k * w, jm = jn[m + 1] * k * w, jmp = jn[m + 2] * k * w;
            const cplx p = (y[2] + c * y[4]) / 2.0, qq = (y[2] - c * y[4]) / 2.0;
            const cplx pp = (y[3] + c * y[5]) / 2.0, qp = (y[3] - c * y[5]) / 2.0;
            cplx* sum0 = &ws.wnsum[WvintWorkspace::idx(ir, t, 0)];
            auto sum = [sum0](int n) -> cplx& { return sum0[n * NSRC]; };
            sum(0) += y[0] * jm;
            sum(1) += p * jm_ - qq * jmp;
            sum(2) += -c * (p * jm_ + qq * jmp);
            sum(3) += y[1] * jm;
            sum(4) += -k * y[2] * jm;
            sum(6) += pp * jm_ - qp * jmp;
            sum(7) += k * y[4] * jm;
            sum(8) += -c * (pp * jm_ + qp * jmp);
            sum(9) += k * y[0] * (jm_ - jmp) / 2.0;
            sum(10) += -c * k * y[0] * (jm_ + jmp) / 2.0;
            sum(11) += y[6] * jm;
            sum(12) += y[7] * jm;
            sum(13) += k * y[6] * (jm_ - jmp) / 2.0;
            sum(14) += -c * k * y[6] * (jm_ + jmp) / 2.0;
          }
        }
      }
      k0 += width;
    }
  });
}

}  // namespace tirax::testing
