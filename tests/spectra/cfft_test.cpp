// The FFT against a direct evaluation of the discrete Fourier sum.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "spectra/cfft.hpp"

namespace tirax {
namespace {

std::vector<cplx> direct_dft(const std::vector<cplx>& x, int isign) {
  const int n = static_cast<int>(x.size());
  // Roots of unity in long double, indexed by (j*k) mod n so that every phase is exact.
  std::vector<long double> cs(x.size()), sn(x.size());
  for (int m = 0; m < n; ++m) {
    const long double ph = isign * 2.0L * 3.141592653589793238462643383279L * m / n;
    cs[m] = std::cos(ph);
    sn[m] = std::sin(ph);
  }
  std::vector<cplx> out(x.size());
  for (int k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (int j = 0; j < n; ++j) {
      const int m = static_cast<int>((static_cast<long long>(j) * k) % n);
      const long double c = cs[m], s = sn[m];
      re += x[j].real() * c - x[j].imag() * s;
      im += x[j].real() * s + x[j].imag() * c;
    }
    out[k] = cplx(static_cast<double>(re), static_cast<double>(im));
  }
  return out;
}

TEST(Cfft, MatchesDirectSumForBothSignsAndSeveralLengths) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {1, 2, 4, 8, 64, 128, 512, 2048}) {
    for (int isign : {+1, -1}) {
      std::vector<cplx> x(n);
      for (auto& v : x) v = cplx(u(gen), u(gen));
      const std::vector<cplx> ref = direct_dft(x, isign);
      std::vector<cplx> y = x;
      cfft(y.data(), n, isign);
      double scale = 0;
      for (const auto& v : ref) scale = std::max(scale, std::abs(v));
      for (int k = 0; k < n; ++k) {
        // The twiddle recurrence loses a few digits on long transforms; 1e-12 relative to the
        // largest output still resolves any misplaced or conjugated term.
        ASSERT_NEAR(y[k].real(), ref[k].real(), 1e-12 * scale) << "n=" << n << " sign=" << isign
                                                                << " k=" << k;
        ASSERT_NEAR(y[k].imag(), ref[k].imag(), 1e-12 * scale) << "n=" << n << " sign=" << isign
                                                                << " k=" << k;
      }
    }
  }
}

}  // namespace
}  // namespace tirax
