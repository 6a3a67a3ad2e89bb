#include "spectra/tixspec.hpp"

#include <exception>
#include <sstream>
#include <vector>

#include "spectra/spectra_core.hpp"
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
    SpectralContext own{ctx.par, ctx.model, ctx.sub, ctx.geo, ctx.jtab,
                        ws,      ctx.grn,   diag,    ctx.runner};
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
// response; sets of independent responses go through run_independent.
struct WvintEvaluator {
  SpectralContext& ctx;

  void operator()(int mode, int slot, int i1, int i2, cplx s, int nk, int nmax, double dk,
                  double acc) {
    if (ctx.runner) ctx.runner->before_evaluation();
    tixwvint(ctx, mode, slot, i1, i2, s, nk, nmax, dk, acc);
  }

  template <class F>
  void independent(int n, F& f) {
    run_independent(ctx, n, [&f](int i, SpectralContext& own) {
      WvintEvaluator e{own};
      f(i, e);
    });
  }
};

}  // namespace

void tixspec(SpectralContext& ctx, int isp, int ir1, int ir2, int nt, double dt, double accuracy) {
  // Depth of the top of the half-space in the computational sublayer stack.
  double hbot = 0;
  for (int i = 0; i < ctx.sub.nsub - 1; ++i) hbot += ctx.sub.hsub[i];
  SpectraView view{ctx.par.r.data(), ctx.geo, hbot, ctx.grn, ctx.diag};
  WvintEvaluator eval{ctx};
  spectral_synthesis(view, eval, isp, ir1, ir2, nt, dt, accuracy);
}

}  // namespace tirax
