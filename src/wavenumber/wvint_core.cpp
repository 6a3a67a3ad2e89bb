/*
 * Carries one wavenumber integration outside its sample loop: it chooses the fine and coarse
 * steps, adds each sample to the running sums, decides when those sums have settled, and turns
 * them into strains, stresses and the other output components. All stages share the sums in the
 * workspace, addressed as distance, then sum, then source type. The grid comes first, samples and
 * convergence tests alternate, and the conversion runs once at the end, because it overwrites the
 * sums in place.
 */
#include "wavenumber/wvint_core.hpp"

#include <algorithm>
#include <cassert>

#include "wavenumber/hankel_lanes_impl.hpp"

namespace tirax {

#ifdef TIRAX_AVX2_LANES
void hankel_lanes_avx2(double* sums, const double* terms, const double* jv, const int* dist,
                       int nd);  // hankel_lanes_avx2.cpp
#endif

namespace {

// One complex number per 128-bit register (SSE2 on x86-64; GCC's generic vectors elsewhere).
struct Lanes2 {
  typedef double V __attribute__((vector_size(16)));
  static constexpr int W = 2;
  // Both halves hold the same real factor, so one multiplication scales the real and the imaginary
  // part.
  static V dup(const double* p) { return V{p[0], p[0]}; }
};

static_assert(HankelLanes<Lanes2>::NT == NSRC && HankelLanes<Lanes2>::NS == WvintWorkspace::NSUM &&
              HankelLanes<Lanes2>::NKIND == HankelTerms::NKIND);
// The lanes read these structs as flat arrays of doubles, so padding or a changed member order
// would shift every load.
static_assert(sizeof(HankelTerms) == sizeof(double) * 2 * HankelTerms::NKIND * NSRC &&
              sizeof(HankelJ) == sizeof(double) * 3 * NSRC);

// The plain complex arithmetic, one source type and distance after the other.
void hankel_add_scalar(cplx* sums, const HankelTerms& tt, const HankelJ* jv, const int* dist,
                       int nd) {
  using H = HankelTerms;
  for (int d = 0; d < nd; ++d)
    for (int t = 0; t < NSRC; ++t) {
      cplx* s0 = sums + WvintWorkspace::idx(dist[d], t, 0);
      // The four source types of a sum lie side by side, so the next sum of the same type is NSRC
      // entries on.
      auto s = [s0](int n) -> cplx& { return s0[n * NSRC]; };
      const double jm_ = jv[d].j[0][t], jm = jv[d].j[1][t], jmp = jv[d].j[2][t];
      const double jdif = jm_ - jmp, jsum = jm_ + jmp;
      const double mc = tt.v[H::MC][t].real();
      const cplx &p = tt.v[H::P][t], &q = tt.v[H::Q][t];
      const cplx &pp = tt.v[H::PP][t], &qp = tt.v[H::QP][t];
      s(0) += tt.v[H::Y1][t] * jm;
      s(1) += p * jm_ - q * jmp;
      s(2) += mc * (p * jm_ + q * jmp);
      s(3) += tt.v[H::Y2][t] * jm;
      s(4) += tt.v[H::MKY3][t] * jm;
      s(6) += pp * jm_ - qp * jmp;
      s(7) += tt.v[H::KY5][t] * jm;
      s(8) += mc * (pp * jm_ + qp * jmp);
      s(9) += tt.v[H::KY1][t] * jdif / 2.0;
      s(10) += tt.v[H::MCKY1][t] * jsum / 2.0;
      s(11) += tt.v[H::Y7][t] * jm;
      s(12) += tt.v[H::Y8][t] * jm;
      s(13) += tt.v[H::KY7][t] * jdif / 2.0;
      s(14) += tt.v[H::MCKY7][t] * jsum / 2.0;
    }
}

}  // namespace

void hankel_add(cplx* sums, const HankelTerms& terms, const HankelJ* jv, const int* dist,
                int nd, LaneSet set) {
  assert(lane_set_available(set));
  double* s = reinterpret_cast<double*>(sums);
  const double* tt = reinterpret_cast<const double*>(&terms.v[0][0]);
  const double* j = &jv[0].j[0][0];
  switch (set) {
#ifdef TIRAX_AVX2_LANES
    case LaneSet::avx2:
    // AVX-512 runs the 256-bit routine too. Without TIRAX_AVX2_LANES both cases fall to the scalar
    // default.
    case LaneSet::avx512: hankel_lanes_avx2(s, tt, j, dist, nd); return;
#endif
    case LaneSet::sse2: HankelLanes<Lanes2>::run(s, tt, j, dist, nd); return;
    default: hankel_add_scalar(sums, terms, jv, dist, nd); return;
  }
}

WvintGrid wvint_grid(double gfactor, double buoymax, int nk, int nmax, double dk) {
  WvintGrid g;
  g.dk = dk;
  if (gfactor > 0) {
    // Below ten buoyancy wavenumbers the kernels vary on the scale of kg: resolve it.
    const double kg = gfactor * buoymax;
    // With kg = 3 dk and nk = 100, h is 0.03 dk and kmax is 30 dk, giving about 1000 fine samples.
    // The outer min keeps h from exceeding dk once kg passes 100 dk.
    g.h = std::min(0.01 * std::max(kg, dk), dk);
    const double kmax = std::min(nk * dk, 10 * kg);
    g.nf = static_cast<int>(kmax / g.h);
    // Recomputed from the truncated nf, so that kf falls on a fine grid point.
    g.kf = g.nf * g.h;
  }
  g.n = static_cast<long>(g.nf) + nmax;
  return g;
}

bool wvint_converged(const SpectralContext& ctx, WvintWorkspace& ws, int ir1, int ir2,
                     bool axis, double accuracy) {
  // A failed test does not return early: every previous sum must still be updated for the next
  // comparison.
  bool ok = true;
  if (axis) {
    for (int t = 0; t < NSRC; ++t) {
      if (!(std::abs(ws.axsum0[t] - ws.axprev0[t]) <= accuracy * std::abs(ws.axsum0[t])))
        ok = false;
      ws.axprev0[t] = ws.axsum0[t];
    }
  }
  // Weighted norms over the profile, per source type and sum.
  for (int t = 0; t < NSRC; ++t)
    for (int n = 0; n < WvintWorkspace::NSUM - 1; ++n) {
      double d = 0, a = 0;
      for (int ir = ir1; ir <= ir2; ++ir) {
        const std::size_t i = WvintWorkspace::idx(ir, t, n);
        d += ctx.geo.rweight[ir] * std::abs(ws.wnsum[i] - ws.wnprev[i]);
        a += ctx.geo.rweight[ir] * std::abs(ws.wnsum[i]);
        ws.wnprev[i] = ws.wnsum[i];
      }
      // Written as a negated <= so that NaN counts as not converged, while a sum that is zero
      // throughout passes as 0 <= 0.
      if (!(d <= accuracy * a)) ok = false;
    }
  return ok;
}

void wvint_store(SpectralContext& ctx, WvintWorkspace& ws, int slot, int ir1, int ir2, cplx la,
                 cplx mu) {
  const cplx two_mu = 2.0 * mu;
  const cplx la2mu = la + 2.0 * mu;
  for (int t = 0; t < NSRC; ++t) {
    const double mc = SRCORDER[t] * SRCSIGN[t];  // 0, -2, 1, 0
    for (int ir = ir1; ir <= ir2; ++ir) {
      cplx* w0 = &ws.wnsum[WvintWorkspace::idx(ir, t, 0)];
      auto w = [w0](int n) -> cplx& { return w0[n * NSRC]; };
      const double r = ctx.par.r[ir];
      // Strains from the sums (w(n) is the sum n + 1 of the numbering in the layout).
      w(15) = w(7) / 2.0;   // rotation about the vertical
      // From here entries change meaning in place, so order matters: the rotation above had to
      // read w(7) before ert replaces it.
      w(6) = w(6) / two_mu;  // ezr
      if (r > 0) {
        w(5) = (w(1) + mc * w(2)) / r;  // hoop strain ett
      } else {
        // At r = 0 the quotients Ur/r and Ut/r are taken from their limits, accumulated separately
        // as the axis sums.
        w(5) = ws.axsum0[t] + mc * ws.axsum1[t];
      }
      w(8) = w(8) / two_mu;  // ezt
      if (r > 0) {
        w(7) = w(15) - (mc * w(1) + w(2)) / r;  // ert
      } else {
        w(7) = w(15) - mc * ws.axsum0[t] - ws.axsum1[t];
      }
      // Saved because w(4) becomes err on the next line, while ezz still needs err + ett.
      const cplx divh = w(4);
      w(4) = w(4) - w(5);            // err
      // Needs w(6) already converted to ezr, since 2 ezr = dUr/dz + dUz/dr.
      w(9) = w(9) - 2.0 * w(6);      // dUz/dr -> -dUr/dz
      // Solves szz = la (err + ett) + (la + 2 mu) ezz for ezz.
      w(3) = (w(3) - la * divh) / la2mu;  // ezz

      const cplx e = w(3) + w(4) + w(5);  // volume strain
      GreenBuffer& g = ctx.grn;
      g.at(slot, ir, UZ, t) = w(0);
      g.at(slot, ir, UR, t) = w(1);
      g.at(slot, ir, UT, t) = w(2);
      g.at(slot, ir, SZZ, t) = la * e + two_mu * w(3);
      g.at(slot, ir, SRR, t) = la * e + two_mu * w(4);
      g.at(slot, ir, STT, t) = la * e + two_mu * w(5);
      g.at(slot, ir, SZR, t) = two_mu * w(6);
      g.at(slot, ir, SRT, t) = two_mu * w(7);
      g.at(slot, ir, STZ, t) = two_mu * w(8);
      g.at(slot, ir, TR, t) = w(9) + w(13) / G0;
      // Here w(8) is already ezt, so w(10) - 2 w(8) leaves -dUt/dz, the counterpart of w(9) above.
      g.at(slot, ir, TT, t) = w(10) + w(14) / G0 - 2.0 * w(8);
      g.at(slot, ir, ROT, t) = w(15);
      g.at(slot, ir, GD, t) = w(11) / G0;
      g.at(slot, ir, GR, t) = w(12);
    }
  }
}

}  // namespace tirax
