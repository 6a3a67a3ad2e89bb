#pragma once
// The parts of the wavenumber integration that do not depend on how the kernels are made: the
// wavenumber grid, the Bessel look-up, the accumulation of the Hankel sums with their
// convergence schedule, and the conversion of the sums into the 14 components. tixwvint feeds
// it with the layered-model kernels; tests feed it with kernels whose transforms are known.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "common/context.hpp"
#include "kernels/psv_lanes.hpp"
#include "kernels/workspace.hpp"
#include "model/rheology.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/asymptote.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/hankel_sums.hpp"
#include "wavenumber/jumps.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax {

// Wavenumber samples i = 1..n: a fine grid of step h below kf = nf*h where buoyancy matters,
// one transition sample, then the coarse grid of step dk. Sample i stands for a cell of its
// weight's width around it; the cells start at half the first step, w0/2 (w0 = h with the
// fine grid, dk without). The accurate method adds the origin cell (Method::origin_cell) [0, w0/2] as sample i = 0 at
// its midpoint: where a kernel behaves like 1/k at small k (the potential of an m = 0 source
// under gravity) the integrand does not vanish at k = 0, and the missing cell would leave an
// error of half a step times that limit, which no accuracy setting reduces once h has reached
// 0.01 kg.
struct WvintGrid {
  double h = 0, kf = 0, dk = 0;
  int nf = 0;
  long n = 0;  // nf + nmax

  void sample(long i, double& k, double& w) const {
    if (i == 0) {
      const double w0 = nf > 0 ? h : dk;
      k = w0 / 4;
      w = w0 / 2;
    } else if (i < nf) {
      k = i * h;
      w = h;
    } else if (i == nf) {
      // Midpoint and width of the cell between the last fine cell and the first coarse cell.
      k = kf + (dk - h) / 4;
      w = (h + dk) / 2;
    } else {
      k = kf + (i - nf) * dk;
      w = dk;
    }
  }
};

WvintGrid wvint_grid(double gfactor, double buoymax, int nk, int nmax, double dk);

// J-1 .. J3 at x >= 0 (J[n + 1] = J_n): linear interpolation in the table, the leading
// large-argument form at and beyond its last point.
inline void bessel_lookup(const BesselTable& tab, double x, double (&J)[5]) {
  const double dx = tab.dx;
  const double xj = x / dx;
  if (xj < BesselTable::ILAST) {  // j + 1 <= last index, with j = int(x/dx)
    const int j = static_cast<int>(xj);
    const double v = ((j + 1) * dx - x) / dx;
    constexpr int S = BesselTable::NORD;  // from one grid point to the next
    const double* row = tab.j.data() + static_cast<std::size_t>(j) * S;
#pragma GCC unroll 5
    for (int n = 0; n < 5; ++n, ++row) J[n] = row[S] * (1 - v) + row[0] * v;
  } else {
    constexpr double pi = PI_BESSEL_ASYMPTOTIC;
    const double amp = std::sqrt(2 / (pi * x));
    for (int n = -1; n <= 3; ++n) J[n + 1] = amp * std::cos(x - (2 * n + 1) * pi / 4);
  }
}

// The same by cubic Lagrange interpolation through the table points j-1 .. j+2 (the accurate
// method, Method::cubic_bessel). Linear interpolation errs by up to dx^2 |J''| / 8 ~ 2e-5 absolute, which near x = 0,
// where J2 ~ x^2/8 and J3 ~ x^3/48, is a large part of the value itself: at a distance of a
// few km the Hankel sums of the m = 1 and m = 2 sources took errors of some 1e-3 from it. The
// cubic is exact for x^2 and x^3 and errs by about 1e-10 elsewhere. The point at -dx comes
// from the parity J_n(-x) = (-1)^n J_n(x); within two steps of the table's end the linear
// form is kept.
inline void bessel_lookup_cubic(const BesselTable& tab, double x, double (&J)[5]) {
  const double dx = tab.dx;
  const double xj = x / dx;
  if (!(xj < BesselTable::ILAST - 2)) {
    bessel_lookup(tab, x, J);
    return;
  }
  const int j = static_cast<int>(xj);
  const double u = xj - j;  // position within [x_j, x_j+1], 0 <= u < 1
  // Lagrange weights of the points at offsets -1, 0, 1, 2.
  const double wm = -u * (u - 1) * (u - 2) / 6;
  const double w0 = (u + 1) * (u - 1) * (u - 2) / 2;
  const double w1 = -(u + 1) * u * (u - 2) / 2;
  const double w2 = (u + 1) * u * (u - 1) / 6;
  constexpr int S = BesselTable::NORD;  // from one grid point to the next
  const double* row = tab.j.data() + static_cast<std::size_t>(j) * S;
  for (int n = 0; n < 5; ++n, ++row) {
    // J(-dx) = sign J(dx): entry n holds order n - 1; orders 0 and 2 are even, -1, 1, 3 odd.
    const double sign = (n % 2 == 1) ? 1.0 : -1.0;
    const double tm = j > 0 ? row[-S] : sign * row[S];
    J[n] = wm * tm + w0 * row[0] + w1 * row[S] + w2 * row[2 * S];
  }
}

// Asks the processor to fetch the table entries a look-up at x = xj dx reads (bessel_lookup, or
// bessel_lookup_cubic if `cubic`) into the cache; changes no value. The wavenumber loop calls it
// for the next sample: the look-ups of consecutive samples lie dk r/dx grid points apart, so
// without it nearly every look-up at a larger distance waits for memory. Always inlined: GCC
// counts a prefetch as no effect at all, and a call of a function that only prefetches would be
// dropped before it is inlined.
[[gnu::always_inline]] inline void bessel_prefetch(const BesselTable& tab, double xj,
                                                   bool cubic) {
  if (!(xj < BesselTable::ILAST - 2)) return;
  const int j = static_cast<int>(xj);
  constexpr int S = BesselTable::NORD;
  // Linear: points j, j + 1 (n = 10 doubles); cubic: j - 1 .. j + 2 (20 doubles). An address
  // in every 8 doubles (a 64-byte line) and the last: every line the entries touch. Without
  // branches between the prefetches (GCC dropped some of them on one path of a branch).
  const int first = cubic && j > 0 ? j - 1 : j;
  const int n = cubic ? 4 * S : 2 * S;
  const double* p = tab.j.data() + static_cast<std::size_t>(first) * S;
  __builtin_prefetch(p);
  __builtin_prefetch(p + 8);
  __builtin_prefetch(p + (n > 16 ? 16 : 8));
  __builtin_prefetch(p + n - 1);
}

// A kernel source that evaluates up to `width` consecutive samples at once (kernel_batch.hpp):
// fn(i0, n, k) returns the kernels of samples i0 .. i0 + n - 1 at the wavenumbers k[0..n-1].
template <class Fn>
struct BatchedKernel {
  int width;
  Fn fn;
};
template <class Fn>
BatchedKernel(int, Fn) -> BatchedKernel<Fn>;
template <class T>
inline constexpr bool is_batched_kernel = false;
template <class Fn>
inline constexpr bool is_batched_kernel<BatchedKernel<Fn>> = true;

// Convergence test of step 5; also moves the current sums into the previous ones.
bool wvint_converged(const SpectralContext& ctx, WvintWorkspace& ws, int ir1, int ir2,
                     bool axis, double accuracy);

// Steps 6 and 7: strains from the sums, then the 14 components into slot `slot`.
void wvint_store(SpectralContext& ctx, WvintWorkspace& ws, int slot, int ir1, int ir2, cplx la,
                 cplx mu);

// Accumulates the Hankel sums of ws for distances ir1..ir2 with kernels from
// kernel(k, kern), or kernel(i, k, kern) with the sample index i of the grid, or a BatchedKernel
// (several samples at once, never beyond the next convergence test: no sample is evaluated that
// the sums do not take); returns the number of kernel evaluations. With an asymptote
// (Method::subtract_asymptote) the sums start from its closed-form transforms and every sample
// adds the kernels minus the asymptote.
template <class KernelFn>
long wvint_integrate(const SpectralContext& ctx, WvintWorkspace& ws, int ir1, int ir2, int nk,
                     int nmax, double dk, double accuracy, KernelFn&& kernel,
                     const KernelAsymptote* asym = nullptr) {
  const RunParams& par = ctx.par;
  const DepthGeometry& geo = ctx.geo;
  const BesselTable& tab = ctx.jtab;
  for (int ir = ir1; ir <= ir2; ++ir)
    for (int t = 0; t < NSRC; ++t)
      for (int n = 0; n < WvintWorkspace::NSUM; ++n) {
        ws.wnsum[WvintWorkspace::idx(ir, t, n)] = 0.0;
        ws.wnprev[WvintWorkspace::idx(ir, t, n)] = 0.0;
      }
  ws.axsum0.fill(0.0);
  ws.axsum1.fill(0.0);
  ws.axprev0.fill(0.0);
  ws.axprev1.fill(0.0);

  const WvintGrid grid = wvint_grid(par.gfactor, par.buoymax, nk, nmax, dk);
  const bool axis = ir2 >= ir1 && par.r[ir1] == 0.0;
  const bool subtract = asym != nullptr && asym->on;
  if (subtract) asymptote_sums(ctx, *asym, ir1, ir2, axis);
  long mtest = 1;
  long itest = grid.nf + mtest * nk;
  long nkern = 0;
  ws.converged = false;

  const Method& method = ctx.method;
  // Slope correction at the end of the fine grid (Method::transition_slope). The cells of the
  // sum are midpoint cells: width h up to kf - h/2, one transition cell, width dk beyond. On a
  // cell of width w the midpoint rule misses w^3/24 f'' of the integral, so over the two grids
  // the sum misses (h^2 - dk^2)/24 f'(kf) (plus terms in f'(0), h^2 and dk^3 f''). The
  // contributions c1, c2 of the samples at kf - 2h and kf - h (each h f) give
  // f' ~ (c2 - c1)/h^2, and the missing term is added once the second of them is summed,
  // before the first convergence test.
  const bool slope = method.transition_slope && grid.nf >= 3;
  const long islope = grid.nf - 2;
  auto snapshot = [&](decltype(ws.wnsnap0)& to,
                      std::array<cplx, NSRC>* ax) {
    for (int ir = ir1; ir <= ir2; ++ir)
      for (int t = 0; t < NSRC; ++t)
        for (int n = 0; n < WvintWorkspace::NSUM; ++n)
          to[WvintWorkspace::idx(ir, t, n)] = ws.wnsum[WvintWorkspace::idx(ir, t, n)];
    ax[0] = ws.axsum0;
    ax[1] = ws.axsum1;
  };
  const Kern* batch = nullptr;  // kernels of a batch of samples, the next one at jbatch
  int nbatch = 0, jbatch = 0;
  for (long i = method.origin_cell ? 0 : 1; i <= grid.n; ++i) {
    double k, w;
    grid.sample(i, k, w);
    if (slope && i == islope) snapshot(ws.wnsnap0, ws.axsnap0);
    if constexpr (is_batched_kernel<std::remove_cvref_t<KernelFn>>) {
      if (jbatch == nbatch) {
        // the samples up to the next convergence test, at most a batch of them (and never more
        // than the lane blocks hold)
        const long width = std::clamp(kernel.width, 1, PSV_LANES_MAX);
        long last = std::min({i + width - 1, itest, grid.n});
        if (last < i) last = i;
        nbatch = static_cast<int>(last - i + 1);
        double kb[PSV_LANES_MAX];
        for (int j = 0; j < nbatch; ++j) {
          double wj;
          grid.sample(i + j, kb[j], wj);
        }
        batch = kernel.fn(i, nbatch, kb);
        jbatch = 0;
      }
      ws.kern = batch[jbatch++];
    } else if constexpr (std::is_invocable_v<KernelFn&, long, double, Kern&>) {
      kernel(i, k, ws.kern);  // a kernel that uses the sample index (a per-sample cache)
    } else {
      kernel(k, ws.kern);
    }
    if (subtract) asym->subtract(k, ws.kern);
    ++nkern;

    // Per source type: the kernel entries and their combinations, formed once for all
    // distances. c is the source sign (+-1, real).
    using H = HankelTerms;
    H& tt = ws.hterms;
    for (int t = 0; t < NSRC; ++t) {
      const cplx* y = ws.kern.data() + 8 * t;
      const double c = SRCSIGN[t];
      tt.v[H::Y1][t] = y[0];
      tt.v[H::Y2][t] = y[1];
      tt.v[H::P][t] = (y[2] + c * y[4]) / 2.0;
      tt.v[H::Q][t] = (y[2] - c * y[4]) / 2.0;
      tt.v[H::PP][t] = (y[3] + c * y[5]) / 2.0;
      tt.v[H::QP][t] = (y[3] - c * y[5]) / 2.0;
      tt.v[H::MKY3][t] = -k * y[2];
      tt.v[H::KY5][t] = k * y[4];
      tt.v[H::KY1][t] = k * y[0];
      tt.v[H::MCKY1][t] = (-c * k) * y[0];
      tt.v[H::Y7][t] = y[6];
      tt.v[H::Y8][t] = y[7];
      tt.v[H::KY7][t] = k * y[6];
      tt.v[H::MCKY7][t] = (-c * k) * y[6];
      tt.v[H::MC][t] = cplx(-c, -c);
    }

    if (axis) {
      // r -> 0 limits of Ur/r and Ut/r (axis_weights).
      const double a = geo.taper(ir1, method);
      const double b = k * k * w * std::exp(-(a * k) * (a * k) / 2);
      for (int t = 0; t < NSRC; ++t) {
        double p, q;
        axis_weights(SRCORDER[t], b, p, q);
        const cplx& tp = tt.v[H::P][t];
        const cplx& tq = tt.v[H::Q][t];
        ws.axsum0[t] += p * tp - q * tq;
        ws.axsum1[t] -= SRCSIGN[t] * (p * tp + q * tq);
      }
    }

    // The Bessel values of every distance the taper leaves, scaled by the sample's weight,
    // then the sums of them all. The table entries of the next sample's look-ups are fetched
    // meanwhile, one distance at a time (all of them in one burst after the sums left the
    // look-ups waiting as before: perf annotate of the example, 2026-12-18).
    double knext = 0, wnext = 0;
    if (i < grid.n) grid.sample(i + 1, knext, wnext);
    const double xjnext = knext / tab.dx;  // table position per unit distance
    int nd = 0;
    for (int ir = ir1; ir <= ir2; ++ir) {
      const double a = geo.taper(ir, method);
      const double arg = (a * k) * (a * k) / 2;
      // exp(-746) is below the smallest subnormal: every term of this distance is zero.
      if (arg > 746.0) continue;
      const double f = std::exp(-arg) * k * w;
      double J[5];
      if (method.cubic_bessel) {
        bessel_lookup_cubic(tab, k * par.r[ir], J);
      } else {
        bessel_lookup(tab, k * par.r[ir], J);
      }
      bessel_prefetch(tab, xjnext * par.r[ir], method.cubic_bessel);
      HankelJ& hj = ws.hj[nd];
#pragma GCC unroll 4
      for (int t = 0; t < NSRC; ++t)
#pragma GCC unroll 3
        for (int o = 0; o < 3; ++o) hj.j[o][t] = J[SRCORDER[t] + o] * f;
      ws.hdist[nd++] = ir;
    }
    hankel_add(ws.wnsum.data(), tt, ws.hj.data(), ws.hdist.data(), nd, ws.lanes);

    if (slope && i == islope) snapshot(ws.wnsnap1, ws.axsnap1);
    if (slope && i == islope + 1) {
      const double f = (grid.h * grid.h - grid.dk * grid.dk) / 24.0 / (grid.h * grid.h);
      auto add = [f](cplx& sum, const cplx& s0, const cplx& s1) {
        sum += f * ((sum - s1) - (s1 - s0));
      };
      for (int ir = ir1; ir <= ir2; ++ir)
        for (int t = 0; t < NSRC; ++t)
          for (int n = 0; n < WvintWorkspace::NSUM; ++n) {
            const std::size_t j = WvintWorkspace::idx(ir, t, n);
            add(ws.wnsum[j], ws.wnsnap0[j], ws.wnsnap1[j]);
          }
      for (int t = 0; t < NSRC; ++t) {
        add(ws.axsum0[t], ws.axsnap0[0][t], ws.axsnap1[0][t]);
        add(ws.axsum1[t], ws.axsnap0[1][t], ws.axsnap1[1][t]);
      }
    }

    if (i == itest) {
      const bool done = wvint_converged(ctx, ws, ir1, ir2, axis, accuracy);
      mtest *= 2;
      itest = grid.nf + mtest * nk;
      if (done) {
        ws.converged = true;
        break;
      }
    }
  }
  return nkern;
}

// The frame of one wavenumber integration at the complex frequency s (mode as in tixwvint):
// the complex moduli and source jump vectors of s and the moduli of the receiver's model layer
// (the reference half-space of the kernels and the strain-to-stress conversion); then
// integrate(in, la, mu) fills the Hankel sums of ctx.ws from the kernels of `in`, and the sums
// become the 14 components of slot `slot`, with the closed-form half-space terms added back
// (they cancel in coseismic runs and elastic receiver layers) and the tractions of the free
// surface set to zero, which they are exactly. tixwvint integrates on its wavenumber grid;
// tests integrate the same kernels in other ways.
template <class Integrate>
void wvint_frame(SpectralContext& ctx, RunMode mode, int slot, int ir1, int ir2, cplx s,
                 Integrate&& integrate) {
  WvintWorkspace& ws = ctx.ws;
  complex_moduli(ctx.model, s, mode, ws.mod);
  sjumps(ctx.model, ctx.sub, ws.mod, 1.0, ws.jumps);
  const int lrec_layer = ctx.sub.lsub[ctx.sub.lrec];
  const cplx la = ws.mod.la_c[lrec_layer];
  const cplx mu = ws.mod.mu_c[lrec_layer];
  rjumps(1.0, la, mu, ws.jumps);

  const KernelInput in{ctx.model,       ctx.sub,          ws.mod,
                       ws.jumps,        ctx.par.gfactor,  ctx.par.buoymax,
                       ctx.par.surfwater, ctx.method.conditioned_buoyancy};
  integrate(in, la, mu);
  wvint_store(ctx, ws, slot, ir1, ir2, la, mu);

  if (mode != RunMode::coseismic && !ctx.model.elastic[lrec_layer])
    halfspace_addback(ctx, ws.mod, slot, ir1, ir2);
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
