// Wavenumber grid, Bessel look-up, Hankel sums and convergence schedule, driven by synthetic
// kernels whose transforms are known in closed form.
#include "wavenumber/wvint_core.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "wv_fixture.hpp"

namespace tirax {
namespace {

using testing_wv::WvSetup;

TEST(WvintGrid, SamplesAndWeights) {
  double k, w;
  // No gravity: a plain coarse grid k = i*dk.
  const WvintGrid g0 = wvint_grid(0.0, 1e-3, 10, 100, 0.5);
  EXPECT_EQ(g0.nf, 0);
  EXPECT_EQ(g0.n, 100);
  g0.sample(1, k, w);
  EXPECT_EQ(k, 0.5);
  EXPECT_EQ(w, 0.5);
  g0.sample(7, k, w);
  EXPECT_EQ(k, 3.5);
  // Gravity on but no buoyancy: no fine grid either.
  EXPECT_EQ(wvint_grid(1.0, 0.0, 10, 100, 0.5).nf, 0);
  // One fine cell: the first sample is the transition sample.
  const WvintGrid g1 = wvint_grid(1.0, 0.15, 1, 50, 1.0);  // kg = 0.15: h = 0.01, K = 1
  EXPECT_NEAR(g1.h, 0.01, 1e-18);
  const WvintGrid g2 = wvint_grid(1.0, 0.001, 1, 50, 1.0);  // kg = 1e-3: h = 0.01, K = 0.01
  EXPECT_EQ(g2.nf, 1);
  EXPECT_EQ(g2.n, 51);
  g2.sample(1, k, w);
  EXPECT_DOUBLE_EQ(k, 0.01 + (1.0 - 0.01) / 4);
  EXPECT_DOUBLE_EQ(w, (0.01 + 1.0) / 2);
  g2.sample(2, k, w);
  EXPECT_DOUBLE_EQ(k, 1.01);
  EXPECT_EQ(w, 1.0);
  // The cells of all samples tile (0, K] without gap or overlap after the first half cell.
  const WvintGrid g = wvint_grid(1.0, 2e-4, 100, 500, 2e-5);
  ASSERT_GT(g.nf, 10);
  double edge = g.h / 2;
  for (long i = 1; i <= g.n; ++i) {
    g.sample(i, k, w);
    EXPECT_NEAR(k - w / 2, edge, 1e-15) << i;
    edge = k + w / 2;
  }
}

TEST(BesselLookup, InterpolatesTableAndSwitchesToLargeArgumentForm) {
  const BesselTable& tab = testing_wv::bessel_table();
  double J[5];
  bessel_lookup(tab, 0.0, J);
  EXPECT_EQ(J[1], 1.0);
  for (int n : {0, 2, 3, 4}) EXPECT_EQ(J[n], 0.0);
  // On a grid point the table entry itself.
  bessel_lookup(tab, 1234 * tab.dx, J);
  for (int n = 0; n < 5; ++n) EXPECT_NEAR(J[n], tab.at(n - 1, 1234), 1e-15);
  // Between grid points and across the table's end (x = 524288 dx): true Bessel values to
  // the accuracy of linear interpolation, and of the leading asymptotic term beyond.
  const double xend = BesselTable::ILAST * tab.dx;
  for (double x : {0.37, 2.9999, 17.123, 1000.5, xend - 0.5 * tab.dx, xend, xend + 0.3, 1e4,
                   5e5}) {
    bessel_lookup(tab, x, J);
    for (int n = -1; n <= 3; ++n) {
      const double exact = n < 0 ? -std::cyl_bessel_j(1.0, x) : std::cyl_bessel_j(double(n), x);
      const double tol = x < xend ? 3e-5 : (4.0 * n * n + 1) / (8 * x) * std::sqrt(2 / (M_PI * x));
      EXPECT_NEAR(J[n + 1], exact, tol) << "x=" << x << " n=" << n;
    }
  }
  // Just below the end the last two entries are used.
  const double x = xend - 0.25 * tab.dx;
  bessel_lookup(tab, x, J);
  EXPECT_NEAR(J[1], tab.at(0, BesselTable::ILAST) * 0.75 + tab.at(0, BesselTable::ILAST - 1) * 0.25,
              1e-14);
}

// Weber's integral: int_0^inf k^(m+1) exp(-a^2 k^2 / 2) J_m(k r) dk = r^m / a^(2m+2) exp(-r^2/(2a^2)).
double weber(int m, double r, double a) {
  return std::pow(r, m) / std::pow(a, 2 * m + 2) * std::exp(-r * r / (2 * a * a));
}

// Kernels k^m for Uz and the potential, and P = k^(|m-1|), Q = k^(m+1) for the horizontal
// displacements, so that every sum used here is a Weber integral.
void power_kernels(double k, std::array<cplx, 32>& kern) {
  kern.fill(0.0);
  for (int t = 0; t < NSRC; ++t) {
    const int m = SRCORDER[t];
    const double c = SRCSIGN[t];
    const double p = std::pow(k, std::abs(m - 1)), q = std::pow(k, m + 1);
    cplx* y = kern.data() + 8 * t;
    y[0] = std::pow(k, m);
    y[2] = p + q;
    y[4] = (p - q) / c;
    y[6] = std::pow(k, m);
    y[7] = 2.0 * std::pow(k, m);
  }
}

void configure_profile(WvSetup& s, const std::vector<double>& r, double a) {
  s.distances(r);
  for (int ir = 0; ir < s.par.nr; ++ir) {
    s.geo.rsmooth[ir] = a;
    s.geo.rweight[ir] = 1.0;
  }
}

TEST(WvintSums, GaussianTaperedSumsMatchWeberIntegrals) {
  const double a = 1000.0;
  struct Case {
    double gfactor, buoymax, dk;
    int nk;
  };
  // Without a fine grid, and with a fine grid ending in the transition sample.
  const Case cases[] = {{0.0, 0.0, 2e-6, 1000}, {1.0, 2e-4, 2e-5, 100}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.gfactor);
    WvSetup s;
    configure_profile(s, {0.0, 300.0, 1000.0, 2500.0, 4000.0}, a);
    s.par.gfactor = cs.gfactor;
    s.par.buoymax = cs.buoymax;
    auto ctx = s.ctx();
    const long n = wvint_integrate(ctx, *s.ws, 0, 4, cs.nk, 100000, cs.dk, 1e-9, power_kernels);
    EXPECT_LT(n, 100000);  // converged once the taper has killed the integrand
    wvint_store(ctx, *s.ws, 2, 0, 4, cplx(3e10, 0), cplx(3e10, 0));
    // Linear interpolation in the table limits the accuracy to about 1e-5.
    const double tol = cs.gfactor > 0 ? 1e-4 : 3e-5;
    for (int ir = 0; ir < 5; ++ir)
      for (int t = 0; t < NSRC; ++t) {
        const int m = SRCORDER[t];
        const double c = SRCSIGN[t], r = s.par.r[ir];
        // Size of the transforms: an order-n Weber integral is about a^-(n+2) for r ~ a.
        const double scale = 1 / std::pow(a, m + 2);
        const double hscale = 1 / std::pow(a, std::min(std::abs(m - 1), m + 1) + 2);
        const double ip = m >= 1 ? weber(m - 1, r, a) : -weber(1, r, a);
        const double iq = weber(m + 1, r, a);
        SCOPED_TRACE(::testing::Message() << "r=" << r << " t=" << t);
        EXPECT_NEAR(s.grn.at(2, ir, UZ, t).real(), weber(m, r, a), tol * scale);
        EXPECT_NEAR(s.grn.at(2, ir, UR, t).real(), ip - iq, tol * hscale);
        EXPECT_NEAR(s.grn.at(2, ir, UT, t).real(), -c * (ip + iq), tol * hscale);
        EXPECT_NEAR(s.grn.at(2, ir, GD, t).real(), weber(m, r, a) / 9.82, tol * scale);
        EXPECT_NEAR(s.grn.at(2, ir, GR, t).real(), 2 * weber(m, r, a), 2 * tol * scale);
      }
  }
}

TEST(WvintSums, IntegrandsReachingBeyondTheBesselTableMatchTheLaplaceTransform) {
  // Without a taper, kernels exp(-k h)/k turn the vertical-displacement sum into the Laplace
  // transform int_0^inf exp(-k h) J_m(k r) dk = (sqrt(r^2 + h^2) - h)^m / (r^m sqrt(r^2 + h^2)).
  // With h << r the integrand is still large where k r passes the table's end (x = 2048 pi),
  // so the large-argument forms carry a visible part of the result: dropping them would cost
  // about 1e-3 of it. The sum is the trapezoid rule on k = dk, 2 dk, ... of f = exp(-k h) J_m(k r);
  // by Euler-Maclaurin it falls short of the integral by dk/2 f(0) + dk^2/12 f'(0)
  // - dk^4/720 f'''(0), which matters at these distances: f(0) = 1, f'(0) = -h for m = 0;
  // f'(0) = r/2, f'''(0) = -3 r^3/8 + 3 h^2 r/2 for m = 1 (the rest is below 1e-9 of the result).
  // What remains is the table's linear interpolation: it overshoots J_m by dx^2/12 J_m'' on
  // average, which integrates to about dx^2/(24 r) (7e-6 of the result) for m = 1 and to far
  // less for m = 0.
  const double h = 0.2, dk = 1e-4;
  WvSetup s;
  configure_profile(s, {1000.0, 3000.0}, 0.0);
  auto ctx = s.ctx();
  auto laplace_kernels = [h](double k, std::array<cplx, 32>& kern) {
    kern.fill(0.0);
    for (int t = 0; t < NSRC; ++t) kern[8 * t] = std::exp(-k * h) / k;
  };
  const double xend = BesselTable::ILAST * ctx.jtab.dx;
  ASSERT_LT(xend / 1000.0 * h, 2.0);  // the table ends well inside the integrand's support
  const long n = wvint_integrate(ctx, *s.ws, 0, 1, 1000, 8000000, dk, 1e-10, laplace_kernels);
  EXPECT_LT(n, 8000000);
  wvint_store(ctx, *s.ws, 1, 0, 1, cplx(3e10, 0), cplx(3e10, 0));
  for (int ir = 0; ir < 2; ++ir)
    for (int t = 0; t < NSRC; ++t) {
      const int m = SRCORDER[t];
      const double r = s.par.r[ir], d = std::sqrt(r * r + h * h);
      const double exact = std::pow((d - h) / r, m) / d;
      double shortfall = 0.0;
      if (m == 0) shortfall = dk / 2 - dk * dk / 12 * h;
      if (m == 1)
        shortfall = dk * dk / 12 * (r / 2) - std::pow(dk, 4) / 720 * (-3 * r * r * r / 8 + 1.5 * h * h * r);
      const double tol = (m == 0 ? 1e-7 : 2e-5) * exact;
      EXPECT_NEAR(s.grn.at(1, ir, UZ, t).real() + shortfall, exact, tol)
          << "r=" << r << " t=" << t;
    }
}

TEST(WvintSums, AxisLimitsContinueTheOffAxisValues) {
  // Strains at r = 0 come from the axis sums, elsewhere from the sums divided by r; the
  // synthetic kernels give smooth fields, so r = 0 must continue r -> 0.
  const double a = 1000.0;
  WvSetup s;
  // Off the axis at r << a, but with k r spanning many table cells (near x = 0 the linear
  // interpolation of J2 ~ x^2/8 is only first order).
  configure_profile(s, {0.0, 20.0}, a);
  auto ctx = s.ctx();
  wvint_integrate(ctx, *s.ws, 0, 1, 1000, 100000, 2e-6, 1e-9, power_kernels);
  const cplx la(3e10, 1e9), mu(2e10, -2e9);
  wvint_store(ctx, *s.ws, 0, 0, 1, la, mu);
  for (int t : {EXPLOSION, STRIKE_SLIP, CLVD}) {
    double scale = 0;
    for (int c : {SZZ, SRR, STT, SRT}) scale = std::max(scale, std::abs(s.grn.at(0, 1, c, t)));
    for (int c : {SZZ, SRR, STT, SRT, ROT}) {
      const cplx on = s.grn.at(0, 0, c, t), off = s.grn.at(0, 1, c, t);
      EXPECT_LE(std::abs(on - off), 1e-3 * scale) << "t=" << t << " c=" << c;
    }
  }
  // Order 1: horizontal strains of a cos/sin pattern vanish on the axis.
  for (int c : {SRR, STT, SRT}) EXPECT_EQ(s.grn.at(0, 0, c, DIP_SLIP), cplx(0.0, 0.0)) << c;
  // The dip-slip axis sums stay zero.
  EXPECT_EQ(s.ws->axsum0[DIP_SLIP], cplx(0.0, 0.0));
  EXPECT_EQ(s.ws->axsum1[DIP_SLIP], cplx(0.0, 0.0));
}

TEST(WvintSums, ConvergenceScheduleDoublesAndStops) {
  WvSetup s;
  configure_profile(s, {0.0, 1000.0, 3000.0}, 0.0);  // no taper
  auto ctx = s.ctx();
  const double dk = 1e-4;
  auto run = [&](int ir1, int ir2, int nk, double gfactor, auto kernel) {
    s.par.gfactor = gfactor;
    s.par.buoymax = 1e-3;
    return wvint_integrate(ctx, *s.ws, ir1, ir2, nk, 5000, dk, 1e-3, kernel);
  };
  auto zero = [](double, std::array<cplx, 32>& kern) { kern.fill(0.0); };
  // Kernels non-zero only up to the 25th coarse sample: tests after 10, 20, 40 samples see
  // changes, the one after 80 does not.
  auto short_kernel = [&](double k, std::array<cplx, 32>& kern) {
    power_kernels(k, kern);
    if (k > 25.5 * dk) kern.fill(0.0);
  };
  auto growing = [](double k, std::array<cplx, 32>& kern) {
    power_kernels(k, kern);
    for (auto& v : kern) v *= 1e6 * k * k;
  };
  EXPECT_EQ(run(0, 2, 10, 0.0, zero), 10);
  EXPECT_EQ(run(0, 2, 10, 0.0, short_kernel), 80);
  EXPECT_EQ(run(1, 0, 10, 0.0, short_kernel), 10);  // empty range: first test passes
  EXPECT_EQ(run(0, 2, 10, 0.0, growing), 5000);     // never converges: nf + nmax samples
  const long nf = wvint_grid(1.0, 1e-3, 10, 5000, dk).nf;
  ASSERT_GT(nf, 0);
  EXPECT_EQ(run(0, 2, 10, 1.0, zero), nf + 10);
  EXPECT_EQ(run(0, 2, 10, 1.0, growing), nf + 5000);
}

}  // namespace
}  // namespace tirax
