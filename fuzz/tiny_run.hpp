#pragma once
// A tiny version of a whole run, for checking that an accepted input gives finite numbers: the
// compute fuzz target (fuzz/fuzz_compute.cpp) runs it on every input the program accepts, and
// the hardening tests run it on the inputs just inside each limit of the input checks.
//
// The computation is bounded so that one input takes milliseconds (up to about a second for
// models of a hundred layers under the sanitizers):
//   - one receiver depth and one source depth: the pair of the run that lies closest together
//     (the most singular geometry the input asks for);
//   - at most three distances (the first, a middle and the last one of the list, with the
//     list's smallest step kept for the smoothing lengths);
//   - the real spectral driver (sub-profiles, step refinement, cut-off search, frequency loop,
//     time transform, free-air term), but at most four real wavenumber integrations per
//     sub-profile: the coseismic response, the fully relaxed state (nt = 2), and the lowest
//     and the highest complex frequency the run can use (nt >= 3), each with the samples before
//     its first convergence test and its coarse samples capped. Every other response the
//     driver asks for is blended from these (the same values for the same (mode, s); in between
//     the two frequencies with the weight 1 - |s_lo|/|s| of the highest one), so the refinement
//     converges at once and the spectra keep the size the real integrations give;
//   - then the check the run makes before writing a block, and the decimal scaling of the
//     tables.
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "common/context.hpp"
#include "common/error.hpp"
#include "common/state.hpp"
#include "driver/run.hpp"
#include "driver/tables.hpp"
#include "driver/units.hpp"
#include "driver/weights.hpp"
#include "model/layers.hpp"
#include "spectra/frequencies.hpp"
#include "spectra/spectra_core.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax::tiny {

// Caps of one real wavenumber integration: samples before the first convergence test and the
// coarse samples in all (the fine grid below ten buoyancy wavenumbers keeps its own length, at
// most about a thousand samples).
inline constexpr int NK_CAP = 4;
inline constexpr int NMAX_CAP = 32;

// Thrown when a number of the tiny run is not finite; what() names the stage.
struct NonFinite {
  std::string stage;
};

// All 14 components, 4 source types and distances ir1..ir2 of one slot must be finite.
inline void require_finite_slot(const GreenBuffer& grn, int slot, int ir1, int ir2,
                                const char* stage) {
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      for (int ir = ir1; ir <= ir2; ++ir) {
        const cplx v = grn.at(slot, ir, c, t);
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) throw NonFinite{stage};
      }
}

// The response evaluator handed to the spectral driver: a few real integrations, the rest
// blended from them.
struct BoundedEvaluator {
  SpectralContext& ctx;
  cplx s_lo, s_hi;  // the lowest and the highest complex frequency of the run (equal for nt <= 2)
  // Cached slots, per source type, component and distance: [t][c][ir - ir1].
  struct Cache {
    bool filled = false;
    cplx v[NSRC][NCOMP][3];
  } coseismic, relaxed, lo, hi;
  int ir1 = 0, ir2 = -1;

  void real(Cache& cache, RunMode mode, cplx s, int nk, double dk, double acc) {
    // The real integrations are all made during the step refinement of a sub-profile, when
    // the driver uses slots -1 .. 2 only: the last slot serves as scratch.
    constexpr int SCRATCH = NFMAX;
    GreenBuffer& grn = ctx.grn;
    tixwvint(ctx, mode, SCRATCH, ir1, ir2, s, std::min(nk, NK_CAP), NMAX_CAP, dk, acc);
    require_finite_slot(grn, SCRATCH, ir1, ir2,
                        mode == RunMode::coseismic ? "coseismic integration"
                        : mode == RunMode::relaxed ? "relaxed integration"
                                                   : "integration at a complex frequency");
    for (int t = 0; t < NSRC; ++t)
      for (int c = 0; c < NCOMP; ++c)
        for (int ir = ir1; ir <= ir2; ++ir) cache.v[t][c][ir - ir1] = grn.at(SCRATCH, ir, c, t);
    cache.filled = true;
  }

  void operator()(const ResponseRequest& q) {
    const RunMode mode = q.mode;
    const int slot = q.slot, nk = q.nk;
    const cplx s = q.s;
    const double dk = q.dk, acc = q.accuracy;
    if (q.ir1 != ir1 || q.ir2 != ir2) {  // a new sub-profile
      ir1 = q.ir1;
      ir2 = q.ir2;
      coseismic.filled = relaxed.filled = lo.filled = hi.filled = false;
    }
    GreenBuffer& grn = ctx.grn;
    auto put = [&](auto value) {
      for (int t = 0; t < NSRC; ++t)
        for (int c = 0; c < NCOMP; ++c)
          for (int ir = ir1; ir <= ir2; ++ir) grn.at(slot, ir, c, t) = value(t, c, ir - ir1);
    };
    if (mode == RunMode::coseismic || mode == RunMode::relaxed) {
      Cache& cache = mode == RunMode::coseismic ? coseismic : relaxed;
      if (!cache.filled) real(cache, mode, cplx(0.0, 0.0), nk, dk, acc);
      put([&](int t, int c, int i) { return cache.v[t][c][i]; });
      return;
    }
    // Both frequencies at the first call (a refinement step), so that the scratch slot is free.
    if (!lo.filled) real(lo, RunMode::transient, s_lo, nk, dk, acc);
    if (!hi.filled) {
      if (s_hi != s_lo) {
        real(hi, RunMode::transient, s_hi, nk, dk, acc);
      } else {
        hi = lo;
      }
    }
    // From the lowest towards the highest frequency like 1/|s|, as viscoelastic responses
    // approach their high-frequency value: the cut-off search then ends where a real one would.
    const double w = s_hi != s_lo ? std::clamp(1.0 - std::abs(s_lo) / std::abs(s), 0.0, 1.0) : 0.0;
    put([&](int t, int c, int i) { return (1.0 - w) * lo.v[t][c][i] + w * hi.v[t][c][i]; });
  }
};

inline const BesselTable& bessel_table() {
  static const auto tab = [] {
    auto t = std::make_unique<BesselTable>();
    bessel_tables(*t);
    return t;
  }();
  return *tab;
}

// Index of the receiver depth nearest to zs (the grid may decrease).
inline int nearest_receiver(const RunParams& par, double zs) {
  if (par.nzrec <= 1) return 0;
  const double q = (zs - par.zrec1) / par.dzrec;
  return static_cast<int>(std::clamp(std::round(q), 0.0, static_cast<double>(par.nzrec - 1)));
}

// The tiny run of an input accepted by read_input and check_run, computed by `method`. Throws
// NonFinite when a number is not finite; a TiraxError of the computation (which a run would end
// with) passes through. Without receiver depths nothing is computed.
inline void tiny_run(RunParams par, const Method& method, const LayerModel& model) {
  if (par.nzrec < 1) return;
  // The receiver and source depth of the run that lie closest together.
  int jbest = 0, ibest = 0;
  double dbest = INFINITY;
  for (int j = 0; j < par.nzs; ++j) {
    const int i = nearest_receiver(par, par.zs(j));
    const double d = std::fabs(par.zrec(i) - par.zs(j));
    if (!(d >= dbest)) {
      dbest = d;
      ibest = i;
      jbest = j;
    }
  }
  const double zrec = par.zrec(ibest), zs = par.zs(jbest);

  // At most three distances: first, middle, last.
  if (par.nr > 3) {
    const double r0 = par.r[0], rm = par.r[static_cast<std::size_t>(par.nr / 2)],
                 rl = par.r[static_cast<std::size_t>(par.nr - 1)];
    par.nr = 3;
    par.r[0] = r0;
    par.r[1] = rm;
    par.r[2] = rl;
  }

  Sublayers sub;
  build_sublayers(model, zrec, zs, sub);
  DepthGeometry geo;
  compute_weights(par, zrec, zs, geo);
  auto ws = std::make_unique<WvintWorkspace>();
  auto grn = std::make_unique<GreenBuffer>();
  grn->allocate(par.nr);
  std::ostringstream console;
  Diagnostics diag;
  diag.out = &console;
  SpectralContext ctx{par, method, model, sub, geo, bessel_table(), *ws, *grn, diag};

  double hbot = 0;
  for (int i = 0; i < sub.nsub - 1; ++i) hbot += sub.hsub[static_cast<std::size_t>(i)];
  SpectraView view{par.r.data(), geo, hbot, *grn, diag, method};
  BoundedEvaluator eval{ctx, {}, {}, {}, {}, {}, {}, 0, -1};
  const double df = 1.0 / (2.0 * par.nt * par.dt);
  const double sigma = method.damping_sigma(df);
  eval.s_lo = refinement_frequency(sigma, df);
  eval.s_hi = par.nt >= 3 ? sample_frequency(sigma, df, NPROBE - 1) : eval.s_lo;

  int isp = 0;
  for (const auto& [ir1, ir2] : split_subprofiles(par, geo)) {
    spectral_synthesis(view, eval, ++isp, ir1, ir2, par.nt, par.dt, par.accuracy);
  }
  try {
    check_finite_results(*grn, par.nr, par.nt, zs);
  } catch (const TiraxError&) {
    throw NonFinite{"spectral driver and time transform"};
  }
  int idec[3] = {};
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      if (compsel(t, c)) decimal_scale(*grn, t, c, par.nr, par.nt, idec);
}

}  // namespace tirax::tiny
