#pragma once
// Fixed Talbot inversion (Abate and Valko): f(t) from its Laplace transform F(s) with M nodes on
// the deformed Bromwich contour s(theta) = r theta (cot theta + i), r = 2M / (5t), theta in
// (0, pi). An inverse Laplace transform independent of the program's damped FFT, for checking
// its time series. laplace(s, out) fills a vector of transforms; the result holds the time
// functions.
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace tirax::testing {

template <class F>
std::vector<double> talbot_inverse(F&& laplace, double t, int M) {
  using cplx = std::complex<double>;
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
