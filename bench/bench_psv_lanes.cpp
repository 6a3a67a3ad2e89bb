// The P-SV propagation step and the source-level solution: one wavenumber (prop_step,
// solve_source_level) against W wavenumbers side by side in vector lanes (psv_lanes.hpp).
// Counter "per_k": time per wavenumber (per layer matrix for the gravity-free matrices and their
// inverses). Inputs are layer matrices of a Maxwell-like layer and
// solutions carried through a few sublayers, a different wavenumber in every lane; the snapshot
// and the weights are restored before each call (in both forms alike).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/diagnostics.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/kogpsv.hpp"
#include "kernels/psv_lanes.hpp"

namespace {

using namespace tirax;

struct Lane {
  Mat6 a, b;  // downward step through a 1 km sublayer
  Mat63 y, yr, ylo;
  cplx x[6 * NSRC];
  double eps;
};

Lane make_lane(double k) {
  Lane s;
  const cplx la(3.0e10, 1.0e8), mu(2.5e10, -3.0e8);
  LayerModes lm;
  kogmodes(lm, k, la, mu, 3000.0, 1.0, false, true);
  kogmat(s.a, lm, 1000.0);
  Diagnostics diag;
  kogmativ(s.b, lm, 0.0, diag);
  s.eps = std::exp(-k * 1000.0);
  s.y = Mat63{};
  s.y[0] = 1.0;
  s.y[1] = -9820.0;
  s.y[5] = -8.38579e-7;
  s.y[6 + 2] = 1.0;
  s.y[12 + 4] = 1.0;
  s.y[12 + 5] = k;
  s.yr = s.y;
  for (int i = 0; i < 3; ++i) prop_step(s.a, s.b, s.y, s.yr, s.eps, GROW_DOWN, true);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 6; ++r) s.ylo[6 * c + r] = s.a[6 * (2 * c + 1) + r];
  for (int e = 0; e < 6 * NSRC; ++e) s.x[e] = e % 3 == 0 ? cplx(0.0, 0.0) : cplx(1.0 + e, -0.5 * e);
  return s;
}

void per_k(benchmark::State& state, int w) {
  state.counters["per_k"] =
      benchmark::Counter(w, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One wavenumber: arg 0 = the two-lane code, 1 = the AVX2 pairs.
void BM_prop_step(benchmark::State& state) {
  const LaneSet set = state.range(0) ? LaneSet::avx2 : LaneSet::scalar;
  if (!lane_set_available(set)) return state.SkipWithError("lane set not available");
  Lane s = make_lane(1e-4);
  const Mat63 yr0 = s.yr;
  for (auto _ : state) {
    s.yr = yr0;
    prop_step(s.a, s.b, s.y, s.yr, s.eps, GROW_DOWN, true, set);
    benchmark::DoNotOptimize(s.y);
    benchmark::DoNotOptimize(s.yr);
  }
  per_k(state, 1);
}

// W wavenumbers at once: arg = lane count (4: AVX2, 8: AVX-512); arg 1 << 8 | w: the reference
// form (one lane after the other).
void BM_prop_step_lanes(benchmark::State& state) {
  const LaneSet set = static_cast<LaneSet>(state.range(0) & 0xff);
  const bool reference = state.range(0) >> 8;
  if (!lane_set_available(set)) return state.SkipWithError("lane set not available");
  const int w = psv_lanes(set);
  std::vector<Lane> lanes;
  std::vector<const Mat6*> pa, pb;
  std::vector<double> eps;
  for (int l = 0; l < w; ++l) lanes.push_back(make_lane(1e-4 * (1.0 + 0.1 * l)));
  for (const Lane& s : lanes) {
    pa.push_back(&s.a);
    pb.push_back(&s.b);
    eps.push_back(s.eps);
  }
  std::vector<double> y(36 * w), yr(36 * w), yr0(36 * w);
  auto block = [&](auto get, std::vector<double>& blk) {
    std::vector<const cplx*> m;
    for (const Lane& s : lanes) m.push_back(get(s));
    to_lane_block(m.data(), 18, w, blk.data());
  };
  block([](const Lane& s) { return s.y.data(); }, y);
  block([](const Lane& s) { return s.yr.data(); }, yr0);
  for (auto _ : state) {
    std::memcpy(yr.data(), yr0.data(), yr.size() * sizeof(double));
    if (reference)
      prop_step_lanes_reference(set, pa.data(), pb.data(), y.data(), yr.data(), eps.data(),
                                GROW_DOWN, true);
    else
      prop_step_lanes(set, pa.data(), pb.data(), y.data(), yr.data(), eps.data(), GROW_DOWN,
                      true);
    benchmark::DoNotOptimize(y.data());
    benchmark::DoNotOptimize(yr.data());
  }
  per_k(state, w);
}

void BM_solve_source_level(benchmark::State& state) {
  Lane s = make_lane(1e-4);
  cplx x[6 * NSRC];
  for (auto _ : state) {
    std::memcpy(x, s.x, sizeof x);
    benchmark::DoNotOptimize(solve_source_level(s.y, s.ylo, x));
    benchmark::DoNotOptimize(x);
  }
  per_k(state, 1);
}

void BM_solve_source_level_lanes(benchmark::State& state) {
  const LaneSet set = static_cast<LaneSet>(state.range(0) & 0xff);
  const bool reference = state.range(0) >> 8;
  if (!lane_set_available(set)) return state.SkipWithError("lane set not available");
  const int w = psv_lanes(set);
  std::vector<Lane> lanes;
  for (int l = 0; l < w; ++l) lanes.push_back(make_lane(1e-4 * (1.0 + 0.1 * l)));
  std::vector<double> yup(36 * w), ylo(36 * w), x(48 * w), x0(48 * w);
  std::vector<const cplx*> m;
  for (const Lane& s : lanes) m.push_back(s.y.data());
  to_lane_block(m.data(), 18, w, yup.data());
  m.clear();
  for (const Lane& s : lanes) m.push_back(s.ylo.data());
  to_lane_block(m.data(), 18, w, ylo.data());
  m.clear();
  for (const Lane& s : lanes) m.push_back(s.x);
  to_lane_block(m.data(), 6 * NSRC, w, x0.data());
  for (auto _ : state) {
    std::memcpy(x.data(), x0.data(), x.size() * sizeof(double));
    const unsigned ok = reference
                            ? solve_source_level_lanes_reference(set, yup.data(), ylo.data(),
                                                                 x.data())
                            : solve_source_level_lanes(set, yup.data(), ylo.data(), x.data());
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(x.data());
  }
  per_k(state, w);
}

// The gravity-free layer inverse: kogmativ one layer after the other (arg 0: a single layer;
// arg 1 << 8 | w: the reference loop over w layers) against w layers side by side (arg = w),
// each lane with its own wavenumber, depth and moduli.
struct NogravLayers {
  std::vector<double> k, z, rho;
  std::vector<cplx> la, mu;
  std::vector<Mat6> ei;
  std::vector<Mat6*> pe;
  explicit NogravLayers(int w) : k(w), z(w), rho(w), la(w), mu(w), ei(w), pe(w) {
    for (int l = 0; l < w; ++l) {
      k[l] = 1e-4 * (1.0 + 0.1 * l);
      z[l] = 250.0 * l;
      rho[l] = 3000.0;
      // relaxed moduli in odd lanes: Smith's branches differ between lanes
      la[l] = l % 2 ? cplx(3.0e9, 2.0e10) : cplx(3.0e10, 1.0e8);
      mu[l] = l % 2 ? cplx(2.5e9, -2.0e10) : cplx(2.5e10, -3.0e8);
      pe[l] = &ei[l];
    }
  }
};

// One layer by the one-layer routine (kogmodes, then kogmat or kogmativ).
template <class One>
void nograv_one(benchmark::State& state, One one) {
  NogravLayers s(1);
  for (auto _ : state) {
    LayerModes lm;
    kogmodes(lm, s.k[0], s.la[0], s.mu[0], s.rho[0], 0.0, true);
    one(s.ei[0], lm, s.z[0]);
    benchmark::DoNotOptimize(s.ei[0]);
  }
  per_k(state, 1);
}

// w layers side by side (arg = w), or the reference loop over them (arg = 1 << 8 | w).
using NogravLanesFn = void (*)(LaneSet, int, Mat6* const*, const double*, const double*,
                               const cplx*, const cplx*, const double*);
using NogravRefFn = void (*)(int, Mat6* const*, const double*, const double*, const cplx*,
                             const cplx*, const double*);
void nograv_lanes(benchmark::State& state, NogravLanesFn lanes, NogravRefFn ref) {
  const LaneSet set = static_cast<LaneSet>(state.range(0) & 0xff);
  const bool reference = state.range(0) >> 8;
  if (!lane_set_available(set)) return state.SkipWithError("lane set not available");
  const int w = psv_lanes(set);
  NogravLayers s(w);
  for (auto _ : state) {
    if (reference)
      ref(w, s.pe.data(), s.k.data(), s.z.data(), s.la.data(), s.mu.data(), s.rho.data());
    else
      lanes(set, w, s.pe.data(), s.k.data(), s.z.data(), s.la.data(), s.mu.data(), s.rho.data());
    benchmark::DoNotOptimize(s.ei.data());
  }
  per_k(state, w);
}

void BM_kogmativ_nograv(benchmark::State& state) {
  Diagnostics diag;
  nograv_one(state, [&diag](Mat6& ei, const LayerModes& lm, double z) {
    kogmativ(ei, lm, z, diag);
  });
}
void BM_kogmativ_nograv_lanes(benchmark::State& state) {
  nograv_lanes(state, kogmativ_nograv_lanes, kogmativ_nograv_lanes_reference);
}
// The gravity-free layer matrix in the same ways.
void BM_kogmat_nograv(benchmark::State& state) {
  nograv_one(state, [](Mat6& e, const LayerModes& lm, double z) { kogmat(e, lm, z); });
}
void BM_kogmat_nograv_lanes(benchmark::State& state) {
  nograv_lanes(state, kogmat_nograv_lanes, kogmat_nograv_lanes_reference);
}

BENCHMARK(BM_prop_step)->Arg(0)->Arg(1);
BENCHMARK(BM_prop_step_lanes)->Arg(4)->Arg(8)->Arg(256 | 4)->Arg(256 | 8);
BENCHMARK(BM_solve_source_level);
BENCHMARK(BM_solve_source_level_lanes)->Arg(4)->Arg(8)->Arg(256 | 4)->Arg(256 | 8);
BENCHMARK(BM_kogmativ_nograv);
BENCHMARK(BM_kogmativ_nograv_lanes)->Arg(4)->Arg(8)->Arg(256 | 4)->Arg(256 | 8);
BENCHMARK(BM_kogmat_nograv);
BENCHMARK(BM_kogmat_nograv_lanes)->Arg(4)->Arg(8)->Arg(256 | 4)->Arg(256 | 8);

}  // namespace
