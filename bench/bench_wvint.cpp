// Cost of the Bessel table build and of one wavenumber integration (10 sublayers, 50
// distances, viscoelastic run with the half-space add-back), with the Hankel sums in each lane
// set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "common/context.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/tixwvint.hpp"

namespace {

using namespace tirax;

void BM_BesselTables(benchmark::State& state) {
  for (auto _ : state) {
    BesselTable tab;
    bessel_tables(tab);
    benchmark::DoNotOptimize(tab.j.data());
  }
}
BENCHMARK(BM_BesselTables)->Unit(benchmark::kMillisecond);

struct Problem {
  RunParams par;
  LayerModel model;
  Sublayers sub;
  DepthGeometry geo;
  BesselTable tab;
  std::unique_ptr<WvintWorkspace> ws = std::make_unique<WvintWorkspace>();
  GreenBuffer grn;
  std::ostringstream console;
  Diagnostics diag;
  double dk = 0;
  int nk = 0;

  Problem() {
    diag.out = &console;
    bessel_tables(tab);
    // Eight model layers; with the receiver inside the first and the source inside the
    // fourth layer: 10 sublayers.
    const double thick[8] = {2000, 3000, 5000, 6000, 8000, 10000, 15000, 0};
    const double vp[8] = {4500, 5200, 5900, 6300, 6700, 7200, 7800, 8100};
    const double vs[8] = {2600, 3000, 3400, 3640, 3870, 4150, 4500, 4680};
    const double rho[8] = {2400, 2600, 2750, 2850, 2950, 3100, 3300, 3400};
    model.nlay = 8;
    for (int l = 0; l < 8; ++l) {
      model.thick[l] = thick[l];
      model.rho[l] = rho[l];
      model.mu[l] = rho[l] * vs[l] * vs[l];
      model.la[l] = rho[l] * vp[l] * vp[l] - 2 * model.mu[l];
      model.etm[l] = l >= 5 ? 1e19 : 0.0;
      model.etk[l] = 0.0;
      model.alpha[l] = 1.0;
      model.elastic[l] = model.etm[l] <= 0.0;
    }
    model.elastic[0] = false;  // a viscoelastic receiver layer: the add-back is part of the cost
    model.etm[0] = 1e20;
    const double zrec = 1000.0, zs = 12000.0;
    // sublayer tops: interfaces plus zrec and zs
    std::vector<double> tops{0.0};
    double z = 0;
    for (int l = 0; l < 7; ++l) tops.push_back(z += thick[l]);
    tops.push_back(zrec);
    tops.push_back(zs);
    std::sort(tops.begin(), tops.end());
    sub.nsub = static_cast<int>(tops.size());
    int l = 0;
    double bot = thick[0], top = 0;
    for (int i = 0; i < sub.nsub; ++i) {
      if (i > 0 && tops[i] >= bot) {
        top = bot;
        ++l;
        bot += thick[l];
      }
      sub.hsub[i] = i + 1 < sub.nsub ? tops[i + 1] - tops[i] : 0.0;
      sub.lsub[i] = l;
      sub.zsub[i] = tops[i] - top;
      if (tops[i] == zs) sub.lsrc = i;
      if (tops[i] == zrec) sub.lrec = i;
    }
    par.gfactor = 1.0;
    par.buoymax = 0;
    for (int k = 0; k < 8; ++k)
      par.buoymax = std::max(par.buoymax, rho[k] * G0 / (model.la[k] + 2 * model.mu[k] / 3));
    par.surfwater = 1;
    // 50 distances in one sub-profile, 10 to 24.7 km
    par.nr = 50;
    for (int ir = 0; ir < 50; ++ir) par.r[ir] = 10000.0 + 300.0 * ir;
    geo.zrec = zrec;
    geo.zs = zs;
    const double dz = zrec - zs;
    for (int ir = 0; ir < 50; ++ir) {
      geo.rsmooth[ir] = std::max(150.0, 0.1 * std::sqrt(dz * dz + par.r[ir] * par.r[ir]));
      geo.rweight[ir] = dz * dz + std::pow(par.r[ir] + geo.rsmooth[ir], 2);
    }
    grn.allocate(50);
    const double rc = (par.r[0] + par.r[49]) / 2 + geo.rsmooth[0];
    dk = 0.25 * (M_PI / 10) / std::sqrt(dz * dz + rc * rc);  // two halvings of the first step
    nk = static_cast<int>(4 * M_PI / rc / dk);
  }
  SpectralContext ctx() { return {par, tirax::DEFAULT_METHOD, model, sub, geo, tab, *ws, grn, diag}; }
};

// Argument: the lane set of the Hankel sums (1 plain complex arithmetic, 2 SSE2, 4 AVX2).
void BM_Tixwvint(benchmark::State& state) {
  static Problem* p = new Problem;  // built once: the table takes a moment
  const auto set = static_cast<LaneSet>(state.range(0));
  if (!lane_set_available(set)) {
    state.SkipWithError("lane set not available on this machine");
    return;
  }
  p->ws->lanes = set;
  auto ctx = p->ctx();
  const cplx s(2e-8, 6e-8);
  for (auto _ : state) tixwvint(ctx, RunMode::transient, 1, 0, 49, s, p->nk, 100000, p->dk, 0.1);
  state.counters["nsub"] = p->sub.nsub;
  state.counters["kernel_evals"] = static_cast<double>(p->ws->nkern);
  state.counters["us_per_sample"] =
      benchmark::Counter(static_cast<double>(p->ws->nkern) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Tixwvint)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
