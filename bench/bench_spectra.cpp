// Cost of the time transform: one series per selected (distance, component, source type).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "spectra/cfft.hpp"
#include "spectra/frequencies.hpp"
#include "spectra/time_transform.hpp"

namespace {

void BM_Cfft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<tirax::cplx> x(n);
  for (int j = 0; j < n; ++j) x[j] = tirax::cplx(std::sin(0.1 * j), std::cos(0.3 * j));
  for (auto _ : state) {
    tirax::cfft(x.data(), n, +1);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_Cfft)->Arg(128)->Arg(2048);

void BM_TransformSeries(benchmark::State& state) {
  tirax::TransformSetup ts;
  ts.nf = static_cast<int>(state.range(0));
  ts.nt = 2 * ts.nf - 1;
  ts.dt = 1.0;
  ts.df = 1.0 / (2.0 * ts.nt * ts.dt);
  ts.fc = (ts.nf - 1) * ts.df;
  ts.filter = state.range(1) != 0;
  std::vector<tirax::cplx> spectrum(tirax::NSLOT), ser(tirax::NSLOT);
  tirax::series_slot(spectrum.data(), -1) = 1.0;
  for (int j = 0; j < ts.nf; ++j)
    tirax::series_slot(spectrum.data(), j + 1) =
        1.0 + 0.5 / (tirax::sample_frequency(tirax::DEFAULT_METHOD.damping_sigma(ts.df), ts.df, j) + 0.01);
  tirax::TransformWork work;
  for (auto _ : state) {
    ser = spectrum;
    tirax::transform_series(ser.data(), ts, work);
    benchmark::DoNotOptimize(ser.data());
  }
}
BENCHMARK(BM_TransformSeries)->Args({64, 0})->Args({1024, 0})->Args({1024, 1});

}  // namespace
