// Kernel evaluations for a 10-sublayer model, with and without buoyancy: per iteration one
// evaluation, as the wavenumber integration makes them (BM_tixkern_*: in batches of
// KernelBatch::width() wavenumbers side by side, each iteration taking one kernel of the batch,
// so the time per iteration is the time per evaluation), and one evaluation by tixkern alone
// (BM_tixkern_one_*); the batches of four of AVX2 alone (BM_tixkern_avx2_*).
#include <benchmark/benchmark.h>

#include <memory>

#include "kernels/kernel_batch.hpp"
#include "kernels/tixkern.hpp"
#include "model/rheology.hpp"
#include "wavenumber/jumps.hpp"

namespace {

using namespace tirax;

// Nine 1 km layers over a half-space, Maxwell layers in the middle; receiver at the surface,
// source at 4 km depth: 10 sublayers.
struct Fixture {
  LayerModel model;
  Sublayers sub;
  Moduli mod;
  Jumps jumps;
  std::unique_ptr<KernelWorkspace> ws = std::make_unique<KernelWorkspace>();
  Diagnostics diag;
  double buoymax = 0.0;  // largest buoyancy wavenumber of the model

  Fixture() {
    model.nlay = 10;
    for (int l = 0; l < model.nlay; ++l) {
      const double vp = 5000.0 + 300.0 * l, vs = vp / 1.75, rho = 2500.0 + 80.0 * l;
      model.thick[l] = l + 1 < model.nlay ? 1000.0 : 0.0;
      model.rho[l] = rho;
      model.mu[l] = rho * vs * vs;
      model.la[l] = rho * vp * vp - 2.0 * model.mu[l];
      model.etm[l] = (l >= 3 && l <= 6) ? 1.0e18 : 0.0;
      model.alpha[l] = 1.0;
      model.elastic[l] = model.etm[l] <= 0.0;
    }
    sub.nsub = 10;
    for (int i = 0; i < sub.nsub; ++i) {
      sub.hsub[i] = i + 1 < sub.nsub ? 1000.0 : 0.0;
      sub.lsub[i] = i;
      sub.zsub[i] = 0.0;
    }
    sub.lrec = 0;
    sub.lsrc = 4;
    complex_moduli(model, cplx(1.0e-9, 3.0e-9), RunMode::relaxed, mod);
    sjumps(model, sub, mod, 1.0, jumps);
    rjumps(1.0, mod.la_c[0], mod.mu_c[0], jumps);
    for (int l = 0; l < model.nlay; ++l)
      buoymax = std::max(buoymax, model.rho[l] * G0 / (model.la[l] + 2.0 * model.mu[l] / 3.0));
  }
  KernelInput input(double gfactor) const {
    return {model, sub, mod, jumps, gfactor, buoymax, 0};
  }
};

void run(benchmark::State& state, double gfactor) {
  Fixture f;
  const KernelInput in = f.input(gfactor);
  Kern kern;
  double k = 1.0e-3;
  for (auto _ : state) {
    tixkern(in, *f.ws, f.diag, k, f.mod.la_c[0], f.mod.mu_c[0], kern);
    benchmark::DoNotOptimize(kern);
    k = k == 1.0e-3 ? 1.1e-3 : 1.0e-3;
  }
}

// The same wavenumbers, alternating, in batches (of the lane set `set`, by default the one the
// program takes on this processor).
void run_batched(benchmark::State& state, double gfactor, LaneSet set = best_lane_set()) {
  if (!lane_set_available(set)) return state.SkipWithError("lane set not available");
  Fixture f;
  const KernelInput in = f.input(gfactor);
  auto batch = std::make_unique<KernelBatch>();
  for (KernelWorkspace& ws : batch->ws) ws.lanes = set;
  const int w = batch->width();
  double k[PSV_LANES_MAX];
  for (int j = 0; j < w; ++j) k[j] = j % 2 == 0 ? 1.0e-3 : 1.1e-3;
  int next = w;
  for (auto _ : state) {
    if (next == w) {
      batch->evaluate(in, w, k, f.mod.la_c[0], f.mod.mu_c[0], nullptr, 0);
      next = 0;
    }
    benchmark::DoNotOptimize(batch->kern[next++]);
  }
}

void BM_tixkern_buoyancy(benchmark::State& state) { run_batched(state, 1.0); }
void BM_tixkern_no_buoyancy(benchmark::State& state) { run_batched(state, 0.0); }
void BM_tixkern_one_buoyancy(benchmark::State& state) { run(state, 1.0); }
void BM_tixkern_one_no_buoyancy(benchmark::State& state) { run(state, 0.0); }
// Batches of four with AVX2, as on a processor without AVX-512.
void BM_tixkern_avx2_buoyancy(benchmark::State& state) {
  run_batched(state, 1.0, LaneSet::avx2);
}
void BM_tixkern_avx2_no_buoyancy(benchmark::State& state) {
  run_batched(state, 0.0, LaneSet::avx2);
}

BENCHMARK(BM_tixkern_buoyancy);
BENCHMARK(BM_tixkern_no_buoyancy);
BENCHMARK(BM_tixkern_one_buoyancy);
BENCHMARK(BM_tixkern_one_no_buoyancy);
BENCHMARK(BM_tixkern_avx2_buoyancy);
BENCHMARK(BM_tixkern_avx2_no_buoyancy);

}  // namespace
