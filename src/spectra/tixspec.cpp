#include "spectra/tixspec.hpp"

#include <atomic>
#include <cmath>
#include <string>
#include <exception>
#include <sstream>
#include <vector>

#include "spectra/response_memo.hpp"
#include "spectra/spectra_core.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax {

void run_independent(SpectralContext& ctx, int n,
                     const std::function<void(int, SpectralContext&)>& piece) {
  if (ctx.runner == nullptr || n <= 1) {
    for (int i = 0; i < n; ++i) piece(i, ctx);
    return;
  }
  struct Piece {
    std::ostringstream out;
    int nwarn = 0;
    std::exception_ptr error;
  };
  std::vector<Piece> pieces(static_cast<std::size_t>(n));
  ctx.runner->run_tasks(n, [&](int i, WvintWorkspace& ws) {
    Piece& p = pieces[static_cast<std::size_t>(i)];
    Diagnostics diag;
    diag.out = &p.out;
    SpectralContext own{ctx.par, ctx.method, ctx.model, ctx.sub,    ctx.geo,
                        ctx.jtab, ws,        ctx.grn,   diag,       ctx.runner};
    try {
      piece(i, own);
    } catch (...) {
      p.error = std::current_exception();
    }
    p.nwarn = diag.nwarn;
  });
  for (Piece& p : pieces) {
    *ctx.diag.out << p.out.str();
    ctx.diag.nwarn += p.nwarn;
    if (p.error) std::rethrow_exception(p.error);
  }
}

namespace {

// The response evaluator of the spectral driver: one call of the wavenumber integration per
// response (or a kept copy of an identical earlier one); sets of independent responses go
// through run_independent.
struct WvintEvaluator {
  SpectralContext& ctx;
  std::atomic<int>* ncut;  // integrations cut at the sample limit (shared by the pieces)
  ResponseMemo* memo;      // shared by the pieces

  void operator()(const ResponseRequest& q) {
    if (ctx.runner) ctx.runner->before_evaluation();
    const ResponseMemo::Key key{q.mode, q.ir1, q.ir2, q.nk,      q.nmax,
                                q.s.real(), q.s.imag(), q.dk, q.accuracy};
    if (q.mode == RunMode::transient) {
      if (const std::optional<ResponseMemo::Hit> hit = memo->find(key, ctx.grn, q.slot)) {
        *ctx.diag.out << hit->console;
        ctx.diag.nwarn += hit->nwarn;
        if (hit->cut) ncut->fetch_add(1);
        return;
      }
    }
    // The console lines of this evaluation are caught to be kept with it; they go on to the
    // console in any case (also when the evaluation throws).
    std::ostringstream caught;
    std::ostream* const out = ctx.diag.out;
    const int nwarn0 = ctx.diag.nwarn;
    struct Restore {
      Diagnostics& diag;
      std::ostream* out;
      std::ostringstream& caught;
      ~Restore() {
        diag.out = out;
        *out << caught.str();
      }
    } restore{ctx.diag, out, caught};
    if (q.mode == RunMode::transient) ctx.diag.out = &caught;
    tixwvint(ctx, q.mode, q.slot, q.ir1, q.ir2, q.s, q.nk, q.nmax, q.dk, q.accuracy);
    if (!ctx.ws.converged) ncut->fetch_add(1);
    if (q.mode == RunMode::transient)
      memo->keep(key, ctx.grn, q.slot, caught.str(), ctx.diag.nwarn - nwarn0, !ctx.ws.converged);
  }

  template <class F>
  void independent(int n, F& f) {
    std::atomic<int>* cut = ncut;
    ResponseMemo* m = memo;
    run_independent(ctx, n, [&f, cut, m](int i, SpectralContext& own) {
      WvintEvaluator e{own, cut, m};
      f(i, e);
    });
  }
};

// Round-off level of the reduced field of every (group, source type) pair: ROUNDOFF_LEVEL times
// the group norm of the field the kernels subtract, the closed-form elastic half-space with the
// receiver layer's moduli. The geoid and gravity kernels are not reduced; their rounding noise
// (where the mass of the uplifted surface and of the compressed medium cancel, as for an
// explosion in a homogeneous half-space) is measured against the gravity of the mass that the
// subtracted displacement moves: the Bouguer attraction 2 pi G rho |u| of the receiver layer,
// and that times the source distance over g for the geoid. The closed form is evaluated in
// slot -1, which the coseismic response overwrites later. A distance on the source point
// itself (where the closed form has no value) is left out, which only lowers the level.
GroupNorms roundoff_levels(SpectralContext& ctx, int ir1, int ir2) {
  const int l = ctx.sub.lsub[ctx.sub.lrec];
  const cplx la(ctx.model.la[l], 0.0), mu(ctx.model.mu[l], 0.0);
  GreenBuffer& grn = ctx.grn;
  set_slot(grn, -1, ir1, ir2, cplx(0.0, 0.0));
  const double dz = ctx.geo.zrec - ctx.geo.zs;
  for (int ir = ir1; ir <= ir2; ++ir) {
    const double r = ctx.par.r[ir];
    if (halfspace_singular(r, ctx.geo.zrec, ctx.geo.zs)) continue;
    halfspace_pass(ctx, -1, ir, ir, la, mu, 1.0);
    for (int t = 0; t < NSRC; ++t) {
      const double u = std::abs(grn.at(-1, ir, UZ, t)) + std::abs(grn.at(-1, ir, UR, t)) +
                       std::abs(grn.at(-1, ir, UT, t));
      const double bouguer = 0.5 * FOURPIG * ctx.model.rho[l] * u;
      grn.at(-1, ir, GR, t) = bouguer;
      grn.at(-1, ir, GD, t) = bouguer * std::sqrt(dz * dz + r * r) / G0;
    }
  }
  GroupNorms level{};
  group_norms(grn, ctx.geo, ir1, ir2, -1, NO_SLOT, level);
  for (auto& row : level)
    for (double& x : row) x *= ROUNDOFF_LEVEL;
  return level;
}

}  // namespace

void tixspec(SpectralContext& ctx, int isp, int ir1, int ir2, int nt, double dt, double accuracy) {
  // Depth of the top of the half-space in the computational sublayer stack.
  double hbot = 0;
  for (int i = 0; i < ctx.sub.nsub - 1; ++i) hbot += ctx.sub.hsub[i];
  SpectraView view{ctx.par.r.data(), ctx.geo, hbot, ctx.grn, ctx.diag, ctx.method};
  // With a taper shrunk with the accuracy the taper no longer ends the integrand: an integration
  // that the sample limit cuts before its convergence test passes is reported, once per
  // sub-profile. The default taper has made the integrand negligible long before the limit of a
  // step the refinement accepts (at least 8 kmax).
  std::atomic<int> ncut{0};
  ResponseMemo memo;
  WvintEvaluator eval{ctx, &ncut, &memo};
  const GroupNorms roundoff = roundoff_levels(ctx, ir1, ir2);
  spectral_synthesis(view, eval, isp, ir1, ir2, nt, dt, accuracy, roundoff);
  if (ctx.method.warn_cut_integrations && ncut > 0) ctx.diag.warning(msg::WARN_TIXWVINT_CUT);
}

}  // namespace tirax
