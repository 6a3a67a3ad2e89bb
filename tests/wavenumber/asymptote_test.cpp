// The large-wavenumber asymptote of the accurate mode: its closed-form Hankel transforms against
// quadrature and Weber's integrals, its fit, and the integration with it subtracted against the
// plain integration of the same kernels.
#include "wavenumber/asymptote.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "wavenumber/wvint_core.hpp"
#include "wv_fixture.hpp"

namespace tirax {
namespace {

using testing_wv::WvSetup;

double bessel(int nu, double x) {
  return nu < 0 ? -std::cyl_bessel_j(1.0, x) : std::cyl_bessel_j(static_cast<double>(nu), x);
}

// int_0^inf exp(-k z) k^mu J_nu(k r) dk by composite Gauss-Legendre (5 points per panel).
double quadrature(int nu, int mu, double r, double z) {
  static constexpr double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                                  0.5384693101056831, 0.9061798459386640};
  static constexpr double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                  0.4786286704993665, 0.2369268850561891};
  const double kend = 80.0 / z, panel = std::min(0.2 / r, 0.05 / z);
  double sum = 0;
  for (double a = 0; a < kend; a += panel)
    for (int j = 0; j < 5; ++j) {
      const double k = a + panel / 2 * (1 + x[j]);
      sum += panel / 2 * w[j] * std::exp(-k * z) * std::pow(k, mu) * bessel(nu, k * r);
    }
  return sum;
}

// Weber-Schafheitlin: int_0^inf k^mu J_nu(k r) dk = 2^mu G((nu+mu+1)/2) / (r^(mu+1)
// G((nu-mu+1)/2)) (Abel limit), 0 where the lower Gamma function has a pole.
double weber(int nu, int mu, double r) {
  if (nu < 0) return -weber(1, mu, r);
  const double b = (nu - mu + 1) / 2.0;
  if (b <= 0 && b == std::floor(b)) return 0.0;
  return std::pow(2.0, mu) * std::tgamma((nu + mu + 1) / 2.0) / std::tgamma(b) /
         std::pow(r, mu + 1);
}

TEST(AsymptoteTransforms, MatchQuadratureWeberAndTheAxisLimits) {
  for (double z : {300.0, 1000.0})
    for (double r : {200.0, 1500.0}) {
      double L[5][4];
      asymptote_transforms(r, z, 1.0, L);
      for (int nu = -1; nu <= 3; ++nu)
        for (int mu = 0; mu <= 3; ++mu) {
          const double q = quadrature(nu, mu, r, z);
          const double scale = std::pow(std::hypot(r, z), -(mu + 1));
          EXPECT_NEAR(L[nu + 1][mu], q, 1e-9 * scale) << "z=" << z << " r=" << r << " nu=" << nu
                                                      << " mu=" << mu;
        }
    }
  // At the source depth: the Abel limits of the oscillatory integrals.
  double L[5][4];
  asymptote_transforms(700.0, 0.0, 1.0, L);
  for (int nu = -1; nu <= 3; ++nu)
    for (int mu = 0; mu <= 3; ++mu)
      EXPECT_NEAR(L[nu + 1][mu], weber(nu, mu, 700.0), 1e-12 * std::pow(700.0, -(mu + 1)))
          << nu << " " << mu;
  // On the axis only J_0 remains: mu!/z^(mu+1); at the source point the tapered integrals.
  asymptote_transforms(0.0, 2.0, 1.0, L);
  EXPECT_DOUBLE_EQ(L[1][0], 0.5);
  EXPECT_DOUBLE_EQ(L[1][3], 6.0 / 16);
  EXPECT_EQ(L[2][1], 0.0);
  asymptote_transforms(0.0, 0.0, 2.0, L);
  EXPECT_DOUBLE_EQ(L[1][1], 0.25);                        // int k exp(-2 k^2) dk
  EXPECT_DOUBLE_EQ(L[1][3], 2.0 / 16);                    // int k^3 exp(-2 k^2) dk
  EXPECT_NEAR(L[1][0], std::sqrt(M_PI / 2) / 2, 1e-15);  // int exp(-2 k^2) dk
}

// Kernel entries exp(-k z) (d k + c0 + c1/k + c2/k^2) with a different set of terms per entry.
Kern asymptotic_kernel(double k, double z) {
  Kern y{};
  for (int i = 0; i < 32; ++i) {
    const double d = (i % 3 == 0) ? 1e-3 * (i + 1) : 0.0;
    const cplx c0(1.0 - 0.05 * i, 0.01 * i), c1(1e-3 * (i % 5), -2e-4), c2(1e-6 * i, 0);
    y[i] = std::exp(-k * z) * (d * k + c0 + c1 / k + c2 / (k * k));
  }
  return y;
}

TEST(AsymptoteFit, RecoversEveryTermOfAKernelOfThatForm) {
  const double z = 400.0, k1 = 1.0 / 512;
  Kern y[4];
  for (int j = 0; j < 4; ++j) y[j] = asymptotic_kernel(k1 * (1 << j), z);
  KernelAsymptote a;
  a.z = z;
  fit_asymptote(k1, y, a);
  for (int i = 0; i < 32; ++i) {
    const double d = (i % 3 == 0) ? 1e-3 * (i + 1) : 0.0;
    EXPECT_NEAR(std::abs(a.d[i] - d), 0.0, 1e-12) << i;
    EXPECT_NEAR(std::abs(a.c0[i] - cplx(1.0 - 0.05 * i, 0.01 * i)), 0.0, 1e-9) << i;
    EXPECT_NEAR(std::abs(a.c1[i] - cplx(1e-3 * (i % 5), -2e-4)), 0.0, 1e-11) << i;
    EXPECT_NEAR(std::abs(a.c2[i] - 1e-6 * i), 0.0, 1e-13) << i;
  }
}

// The fitting wavenumber: past the interfaces off the direct path (12/delta), past 8 times the
// wavenumbers that carry the field, within 8 k1 z <= 12; quantized down to a power of 2^(1/4);
// none where the kernels decay before the interfaces fade.
TEST(AsymptoteFit, FittingWavenumberFollowsTheInterfaces) {
  Sublayers sub;
  sub.nsub = 3;  // surface, interface at 20 km between layers 0 and 1, half-space
  sub.hsub = {10000.0, 10000.0, 0.0};
  sub.lsub = {0, 0, 1};
  auto expect_near_below = [](double k1, double x) {
    EXPECT_LE(k1, x * (1 + 1e-15));
    EXPECT_GT(k1, x * 0.84);
    const double q = 4 * std::log2(k1);
    EXPECT_NEAR(q, std::round(q), 1e-9);
  };
  // At the source depth 10 km: nearest interface off the path 10 km away, 12/20 km.
  expect_near_below(asymptote_k1(sub, 10000.0, 10000.0, 1e-5), 6e-4);
  // Far more work wavenumbers: 8 kwork.
  expect_near_below(asymptote_k1(sub, 10000.0, 10000.0, 1e-3), 8e-3);
  // 0.5 km apart: capped at 1.5/z = 3e-3.
  expect_near_below(asymptote_k1(sub, 9500.0, 10000.0, 1e-3), 3e-3);
  // 5 km apart, the surface 10 km off the path: the kernels decay first.
  EXPECT_EQ(asymptote_k1(sub, 5000.0, 10000.0, 1e-3), 0.0);
  // 19.9 km below a surface receiver the interface at 20 km fades only after exp(-k z): none.
  EXPECT_EQ(asymptote_k1(sub, 0.0, 19900.0, 1e-3), 0.0);
}

// A kernel whose large-wavenumber part decays slowly plus one that decays fast; integrated with
// the asymptote subtracted it gives, at every distance and in every one of the 15 sums and the
// axis sums, what the plain integration of the same kernel gives with a range long enough for
// exp(-k z) to vanish.
Kern test_kernel(double k, double z) {
  Kern y{};
  for (int i = 0; i < 32; ++i) {
    const double d = (i % 3 == 0) ? 2e-2 : 0.0;
    const cplx c0(1.0 - 0.05 * i, 0.01 * i), c1(1e-3 * (i % 5 + 1), -2e-4);
    // A regular 1/k^2 term: (1 - exp(-k b))/k^2 ~ b/k at small k.
    const double c2 = 1e-6 * (1 - std::exp(-k * 2000.0)) / (k * k);
    y[i] = std::exp(-k * z) * (d * k + c0 + c1 / k + c2) + cplx(0.3, 0.1 * i) * std::exp(-k * 4000.0);
  }
  return y;
}

TEST(AsymptoteSums, IntegrationWithTheAsymptoteMatchesThePlainIntegration) {
  const double z = 300.0, dk = 5e-6;  // dk r <= 0.02: the midpoint rule errs by 2e-5
  const int nk = 400;
  WvSetup s;
  s.distances({0.0, 500.0, 1500.0, 4000.0});
  for (int ir = 0; ir < s.par.nr; ++ir) {
    s.geo.rtaper[ir] = 1.0;  // a taper whose bias stays below 1e-6 of the sums
    s.geo.rweight[ir] = 1.0;
  }
  SpectralContext ctx{s.par, ACCURATE_METHOD, s.model, s.sub, s.geo, testing_wv::bessel_table(),
                      *s.ws, s.grn, s.diag};
  auto kernel = [&](double k, Kern& kern) { kern = test_kernel(k, z); };
  const long nplain = wvint_integrate(ctx, *s.ws, 0, 3, nk, 400000, dk, 1e-6, kernel);
  const auto plain = s.ws->wnsum;
  const auto ax0 = s.ws->axsum0, ax1 = s.ws->axsum1;

  KernelAsymptote a;
  a.z = z;
  const double k1 = 1.0 / 256;  // past the fast part: exp(-4000 k1) = 2e-7
  Kern y[4];
  for (int j = 0; j < 4; ++j) y[j] = test_kernel(k1 * (1 << j), z);
  fit_asymptote(k1, y, a);
  a.on = true;
  const long nasym = wvint_integrate(ctx, *s.ws, 0, 3, nk, 400000, dk, 1e-6, kernel, &a);
  EXPECT_LE(nasym, nplain);
  for (int ir = 0; ir < 4; ++ir)
    for (int t = 0; t < NSRC; ++t) {
      double scale = 0;
      for (int n = 0; n < 15; ++n) scale = std::max(scale, std::abs(plain[WvintWorkspace::idx(ir, t, n)]));
      for (int n = 0; n < 15; ++n) {
        const std::size_t j = WvintWorkspace::idx(ir, t, n);
        EXPECT_NEAR(std::abs(s.ws->wnsum[j] - plain[j]), 0.0, 1e-4 * scale)
            << "r=" << s.par.r[ir] << " t=" << t << " sum " << n;
      }
    }
  for (int t = 0; t < NSRC; ++t) {
    EXPECT_NEAR(std::abs(s.ws->axsum0[t] - ax0[t]), 0.0, 1e-4 * std::abs(ax0[t]) + 1e-30) << t;
    EXPECT_NEAR(std::abs(s.ws->axsum1[t] - ax1[t]), 0.0, 1e-4 * std::abs(ax1[t]) + 1e-30) << t;
  }
}

}  // namespace
}  // namespace tirax
