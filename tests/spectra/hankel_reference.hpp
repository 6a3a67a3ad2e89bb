#pragma once
// An independent evaluation of the spectra of one slot, for measuring what the wavenumber
// integration leaves out: the same reduced kernels (tixkern), integrated against exact Bessel
// functions (the C library's j0, j1, jn) by 8-point Gauss-Legendre panels narrow enough to resolve every
// oscillation of J(k r) and every variation of the kernels, without any taper, out to where the
// kernels have decayed by 1e-15. No step refinement, no table, no convergence test: the exact
// Hankel transforms of the kernels, to about 1e-9. The sums are turned into components and the
// half-space terms added as in the wavenumber integration (wvint_store, halfspace_addback),
// which other tests check against closed forms. Distances must be positive and the source
// must not sit at the receiver depth (the kernels then decay with exp(-k |zs - zrec|)).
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
inline void hankel_reference(SpectralContext& ctx, int mode, int slot, int ir1, int ir2, cplx s) {
  WvintWorkspace& ws = ctx.ws;
  complex_moduli(ctx.model, s, mode, ws.mod);
  sjumps(ctx.model, ctx.sub, ws.mod, 1.0, ws.jumps);
  const int lrec_layer = ctx.sub.lsub[ctx.sub.lrec];
  const cplx la = ws.mod.la_c[lrec_layer];
  const cplx mu = ws.mod.mu_c[lrec_layer];
  rjumps(1.0, la, mu, ws.jumps);
  const KernelInput in{ctx.model,       ctx.sub,         ws.mod,           ws.jumps,
                       ctx.par.gfactor, ctx.par.buoymax, ctx.par.surfwater};
  for (int ir = ir1; ir <= ir2; ++ir)
    for (int t = 0; t < NSRC; ++t)
      for (int n = 0; n < WvintWorkspace::NSUM; ++n) ws.wnsum[WvintWorkspace::idx(ir, t, n)] = 0.0;
  ws.axsum0.fill(0.0);
  ws.axsum1.fill(0.0);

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
  const double kend = 36.0 / dz;  // exp(-36) ~ 2e-16

  Kern& kern = ws.kern;
  double k0 = 0;
  while (k0 < kend) {
    const double width = k0 < 20.0 * kg ? hg : h;
    for (int q = 0; q < 8; ++q) {
      const double k = k0 + 0.5 * width * (1.0 + GL_X[q]);
      const double w = 0.5 * width * GL_W[q];
      tixkern(in, ws.kws, ctx.diag, k, la, mu, kern);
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
          cplx* sum = &ws.wnsum[WvintWorkspace::idx(ir, t, 0)];
          sum[0] += y[0] * jm;
          sum[1] += p * jm_ - qq * jmp;
          sum[2] += -c * (p * jm_ + qq * jmp);
          sum[3] += y[1] * jm;
          sum[4] += -k * y[2] * jm;
          sum[6] += pp * jm_ - qp * jmp;
          sum[7] += k * y[4] * jm;
          sum[8] += -c * (pp * jm_ + qp * jmp);
          sum[9] += k * y[0] * (jm_ - jmp) / 2.0;
          sum[10] += -c * k * y[0] * (jm_ + jmp) / 2.0;
          sum[11] += y[6] * jm;
          sum[12] += y[7] * jm;
          sum[13] += k * y[6] * (jm_ - jmp) / 2.0;
          sum[14] += -c * k * y[6] * (jm_ + jmp) / 2.0;
        }
      }
    }
    k0 += width;
  }
  wvint_store(ctx, ws, slot, ir1, ir2, la, mu);
  if (mode != -1 && !ctx.model.elastic[lrec_layer]) halfspace_addback(ctx, ws.mod, slot, ir1, ir2);
  if (ctx.sub.lrec == 0) {
    for (int t = 0; t < NSRC; ++t)
      for (int ir = ir1; ir <= ir2; ++ir) {
        ctx.grn.at(slot, ir, SZZ, t) = 0.0;
        ctx.grn.at(slot, ir, SZR, t) = 0.0;
        ctx.grn.at(slot, ir, STZ, t) = 0.0;
      }
  }
}

// Fixed Talbot inversion (Abate and Valko): f(t) from its Laplace transform F(s) with M nodes
// on the contour s(theta) = r theta (cot theta + i), r = 2M / (5t). laplace(s, out) fills a
// vector of transforms; the result holds the time functions.
template <class F>
std::vector<double> talbot_inverse(F&& laplace, double t, int M = 16) {
  const double r = 2.0 * M / (5.0 * t);
  std::vector<cplx> f;
  laplace(cplx(r, 0.0), f);
  std::vector<double> sum(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) sum[i] = 0.5 * std::exp(r * t) * f[i].real();
  for (int k = 1; k < M; ++k) {
    const double th = k * M_PI / M;
    const double cot = std::cos(th) / std::sin(th);
    const cplx s(r * th * cot, r * th);
    const cplx w = std::exp(t * s) * cplx(1.0, th + (th * cot - 1.0) * cot);
    laplace(s, f);
    for (std::size_t i = 0; i < f.size(); ++i) sum[i] += std::real(w * f[i]);
  }
  for (auto& v : sum) v *= r / M;
  return sum;
}

}  // namespace tirax::testing
