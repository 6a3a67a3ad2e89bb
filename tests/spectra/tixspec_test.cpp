// The frequency-loop driver and the cut-off search, run on synthetic responses in place of the
// wavenumber integration. A response H(s) = h_el + sum a / (s + b) stands for a Maxwell-type
// relaxation: elastic value h_el, fully relaxed value h_el + sum a/b.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "spectra/spectra_core.hpp"

namespace tirax {
namespace {

struct Call {
  RunMode mode;
  int slot, ir1, ir2;
  cplx s;
  int nk, nmax;
  double dk;
};

// Response of (mode, s, dk) for one (distance, component, source type).
using Response = std::function<cplx(RunMode mode, cplx s, double dk, int ir, int c, int t)>;

struct Fixture {
  std::vector<double> r;
  DepthGeometry geo;
  GreenBuffer grn;
  std::ostringstream out;
  Diagnostics diag;
  double hbot = 40e3;
  std::vector<Call> calls;

  explicit Fixture(std::vector<double> dist, double zrec = 0.0, double zs = 5e3)
      : r(std::move(dist)) {
    const int nr = static_cast<int>(r.size());
    geo.zrec = zrec;
    geo.zs = zs;
    double rsmin = 0;
    if (nr > 1) {
      rsmin = 1e300;
      for (int i = 1; i < nr; ++i) rsmin = std::min(rsmin, 0.5 * (r[i] - r[i - 1]));
    }
    const double dz = zrec - zs;
    for (int i = 0; i < nr; ++i) {
      geo.rsmooth[i] = std::max(rsmin, 0.1 * std::sqrt(dz * dz + r[i] * r[i]));
      geo.rweight[i] = dz * dz + (r[i] + geo.rsmooth[i]) * (r[i] + geo.rsmooth[i]);
    }
    grn.allocate(nr);
    diag.out = &out;
  }

  void run(const Response& h, int isp, int ir1, int ir2, int nt, double dt, double acc) {
    SpectraView v{r.data(), geo, hbot, grn, diag, DEFAULT_METHOD};
    auto eval = [&](const ResponseRequest& q) {
      calls.push_back({q.mode, q.slot, q.ir1, q.ir2, q.s, q.nk, q.nmax, q.dk});
      for (int t = 0; t < NSRC; ++t)
        for (int c = 0; c < NCOMP; ++c)
          for (int ir = q.ir1; ir <= q.ir2; ++ir)
            grn.at(q.slot, ir, c, t) = h(q.mode, q.s, q.dk, ir, c, t);
    };
    spectral_synthesis(v, eval, isp, ir1, ir2, nt, dt, acc);
  }

  double sample(int n, int ir, int c, int t) const {
    return n % 2 ? grn.at((n + 1) / 2, ir, c, t).real() : grn.at(n / 2, ir, c, t).imag();
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // Initial wavenumber step and limit of the sub-profile ir1..ir2.
  double rc(int ir1, int ir2) const { return (r[ir1] + r[ir2]) / 2 + geo.rsmooth[ir1]; }
  double dk0(int ir1, int ir2) const {
    const double dz = geo.zrec - geo.zs;
    return 0.1 * M_PI / std::hypot(dz, rc(ir1, ir2));
  }
};

// Elastic value and relaxation amplitude of each (distance, component, source type); some
// pairs vanish altogether (the tilt group of the explosion), as they do in real runs.
double h_el(int ir, int c, int t) { return (c == TR || c == TT || c == ROT) && t == 0 ? 0.0 : 1.0 + 0.3 * c - 0.7 * t + ir; }
double h_a(int ir, int c, int t) { return (c == TR || c == TT || c == ROT) && t == 0 ? 0.0 : 0.02 * (1 + c % 3) * (t % 2 ? -1 : 1) * (ir + 1); }

// Wavenumber-step refinement: a response whose dependence on the step is 1 + dk/d (d the first
// step) converges at d/16 with accuracy 0.1: at d/8 the change is 1/9 of the value, at d/16 1/17.
TEST(Tixspec, StepRefinementHalvesUntilConsecutiveEstimatesAgree) {
  Fixture f({10e3, 12e3, 15e3, 20e3});
  const double d = f.dk0(1, 3);
  const Response h = [&](RunMode, cplx s, double dk, int ir, int c, int t) {
    return (1.0 + dk / d) * (h_el(ir, c, t) + (s == 0.0 ? 0.0 : h_a(ir, c, t) / (s + 0.1)));
  };
  const int nt = 1;
  const double dt = 100.0;
  f.run(h, 2, 1, 3, nt, dt, 0.1);

  const double df = 1.0 / (2 * nt * dt);
  const double kmax = 4.0 * M_PI / f.rc(1, 3);
  const double sigma = 2 * M_PI * df;
  struct Want {
    RunMode mode;
    int slot;
    double dk;
    cplx s;
  };
  constexpr RunMode C = RunMode::coseismic, T = RunMode::transient;
  const std::vector<Want> want = {{C, 1, d, 0.0},
                                  {C, 1, d / 2, 0.0},
                                  {C, 1, d / 4, 0.0},
                                  {C, 1, d / 8, 0.0},
                                  {C, 1, d / 16, 0.0},
                                  {T, 1, d / 4, {sigma, df}},
                                  {T, 1, d / 8, {sigma, df}},
                                  {T, 1, d / 16, {sigma, df}},
                                  {C, -1, d / 16, 0.0}};
  ASSERT_EQ(f.calls.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const Call& c = f.calls[i];
    EXPECT_EQ(c.mode, want[i].mode);
    EXPECT_EQ(c.slot, want[i].slot);
    EXPECT_EQ(c.ir1, 1);
    EXPECT_EQ(c.ir2, 3);
    EXPECT_DOUBLE_EQ(c.dk, want[i].dk);
    EXPECT_NEAR(c.s.real(), want[i].s.real(), 1e-15);
    EXPECT_NEAR(c.s.imag(), want[i].s.imag(), 1e-15);
    EXPECT_NEAR(c.nk, kmax / c.dk, 1.0);
    EXPECT_EQ(c.nmax, 100000);
  }
  EXPECT_EQ(f.diag.nwarn, 0);
  // Distance 0 lies outside the sub-profile and is never touched.
  for (int k = 0; k < NSLOT; ++k) EXPECT_EQ(f.grn.series(0, UZ, 1)[k], cplx(0.0, 0.0));
}

// The convergence norm weights each distance by rweight = dz^2 + (r + rsmooth)^2: a changing
// response at the near distance is judged against the steady response at the far one in
// proportion to their weights. Here the weighted test passes at d/8, an unweighted one only
// at d/16.
TEST(Tixspec, StepRefinementWeightsDistances) {
  Fixture f({10e3, 40e3});
  const double d = f.dk0(0, 1);
  const double w0 = f.geo.rweight[0], w1 = f.geo.rweight[1];
  const double a1 = 0.05;
  f.run([&](RunMode, cplx, double dk, int ir, int, int) { return ir == 0 ? 1.0 + dk / d : a1; }, 1,
        0, 1, 1, 10.0, 0.1);
  // Weighted criterion x <= 0.1 (w0 (1 + x) + w1 a1) / w0 along x = 1, 1/2, 1/4, ..
  double x = 1;
  while (x > 0.1 * (w0 * (1 + x) + w1 * a1) / w0) x /= 2;
  ASSERT_DOUBLE_EQ(x, 0.125);
  EXPECT_DOUBLE_EQ(f.calls.back().dk, x * d);
}

// A response that changes by half its value at every halving never converges: both loops stop
// at the minimum step with a warning each. With accuracy 0.1 the first warning cannot come
// before dk0/16; a vanishing response converges at the first evaluation.
TEST(Tixspec, StepRefinementWarnsAtMinimumStepAndAcceptsZeroResponse) {
  Fixture f({30e3});
  const double d = f.dk0(0, 0);
  const double dkmin = 0.1 * 0.1 * M_PI / std::hypot(f.hbot, f.rc(0, 0));
  f.run([&](RunMode, cplx, double dk, int ir, int c, int t) { return h_el(ir, c, t) * d / dk; }, 1,
        0, 0, 1, 10.0, 0.1);
  int halvings = 0;
  while (d / std::pow(2.0, halvings) > dkmin * (1 + 1e-12)) ++halvings;
  ASSERT_GE(halvings, 4);
  std::size_t i = 0;
  for (int n = 0; n <= halvings; ++n, ++i) ASSERT_DOUBLE_EQ(f.calls.at(i).dk, d / std::pow(2.0, n));
  EXPECT_EQ(f.calls.at(i).mode, RunMode::transient);
  EXPECT_DOUBLE_EQ(f.calls.at(i).dk, 4 * d / std::pow(2.0, halvings));
  EXPECT_EQ(f.calls.size(), static_cast<std::size_t>(halvings + 1 + 3 + 1));
  EXPECT_EQ(f.diag.nwarn, 2);
  int nwarnlines = 0;
  for (const auto& l : f.lines())
    if (l == " Warning in tixspec: required acc. not satisfied!") ++nwarnlines;
  EXPECT_EQ(nwarnlines, 2);

  Fixture z({30e3});
  z.run([](RunMode, cplx, double, int, int, int) { return cplx(0.0, 0.0); }, 1, 0, 0, 1, 10.0, 0.1);
  EXPECT_EQ(z.calls.size(), 3u);
  EXPECT_EQ(z.diag.nwarn, 0);
}

// A response that never converges at a small accuracy: halving stops, with the warning, at the
// last step whose halved successor could still reach its convergence tests at nk, 2 nk, 4 nk and
// 8 nk within the sample limit; no integration is asked for a step whose sums it would have to
// cut before the wavenumbers that matter (at accuracy 1e-4 the minimum step dkmin would need
// some 6e5 samples up to kmax). Extreme accuracies keep the test interval a valid count.
TEST(Tixspec, StepRefinementStopsBeforeTheSampleLimit) {
  for (double acc : {1e-4, 1e-12}) {
    SCOPED_TRACE(acc);
    Fixture f({30e3});
    const double d = f.dk0(0, 0);
    const double kmax = 4.0 * M_PI / f.rc(0, 0);
    f.run([&](RunMode, cplx, double dk, int ir, int c, int t) { return h_el(ir, c, t) * d / dk; },
          1, 0, 0, 1, 10.0, acc);
    ASSERT_GT(f.calls.size(), 4u);
    for (const Call& c : f.calls) {
      EXPECT_GE(c.nk, 1);
      EXPECT_LE(8L * c.nk, NKMAX);
    }
    // The coseismic refinement ends at the step before the fourth call of the low-frequency
    // refinement (which starts at four times that step and halves twice).
    const Call& last = f.calls[f.calls.size() - 5];
    EXPECT_EQ(last.mode, RunMode::coseismic);
    EXPECT_GT(8L * static_cast<long>(kmax / (last.dk / 2)), NKMAX);
    EXPECT_DOUBLE_EQ(f.calls.back().dk, last.dk);
    EXPECT_EQ(f.diag.nwarn, 2);
  }
}

// Pairs whose consecutive estimates both lie at the round-off level of the subtracted field
// count as converged: the explosion's tilts here are noise that changes with every step (as a
// reduced field does where the layered and the reference model agree). With the level below
// the noise the same response runs to the minimum step and warns twice.
TEST(Tixspec, RoundoffNoisePairsCountAsConverged) {
  const double noise = 1e-20;
  const auto response = [&](Fixture& f) {
    const double d = f.dk0(0, 0);
    return [d, noise](RunMode, cplx s, double dk, int ir, int c, int t) -> cplx {
      if (t == 0 && (c == TR || c == TT || c == ROT)) return noise * std::sin(1e3 * dk / d + c);
      return (1.0 + 0.001 * dk / d) * (h_el(ir, c, t) + (s == 0.0 ? 0.0 : h_a(ir, c, t) / (s + 0.1)));
    };
  };
  for (double level : {1e3 * noise, 0.1 * noise}) {
    SCOPED_TRACE(level);
    Fixture f({30e3});
    GroupNorms roundoff{};  // a norm: weighted sum over the three tilt components
    for (auto& row : roundoff) row.fill(3.0 * f.geo.rweight[0] * level);
    SpectraView v{f.r.data(), f.geo, f.hbot, f.grn, f.diag, DEFAULT_METHOD};
    const auto h = response(f);
    int ncalls = 0;
    auto eval = [&](const ResponseRequest& q) {
      ++ncalls;
      for (int t = 0; t < NSRC; ++t)
        for (int c = 0; c < NCOMP; ++c)
          for (int ir = q.ir1; ir <= q.ir2; ++ir)
            f.grn.at(q.slot, ir, c, t) = h(q.mode, q.s, q.dk, ir, c, t);
    };
    spectral_synthesis(v, eval, 1, 0, 0, 1, 10.0, 0.1, roundoff);
    if (level > noise) {
      EXPECT_EQ(f.diag.nwarn, 0);
      EXPECT_EQ(ncalls, 2 + 2 + 1);  // two estimates per refinement, then the coseismic one
    } else {
      EXPECT_EQ(f.diag.nwarn, 2);
      EXPECT_GT(ncalls, 2 + 2 + 1);
    }
  }
}

// nt = 1: the coseismic value alone; nt = 2: coseismic and the fully relaxed change, whatever
// the window. Gr carries the free-air term of Uz.
TEST(Tixspec, OneAndTwoSamplesGiveCoseismicAndRelaxedValues) {
  const Response h = [](RunMode mode, cplx s, double, int ir, int c, int t) -> cplx {
    const cplx el(h_el(ir, c, t), 0.4);  // an imaginary part must not leak into the samples
    if (mode == RunMode::coseismic) return el;
    return el + h_a(ir, c, t) / (s + 0.01);
  };
  for (int nt : {1, 2}) {
    SCOPED_TRACE(nt);
    Fixture f({10e3, 20e3});
    f.run(h, 1, 0, 1, nt, 3.0e4, 0.1);
    for (int t = 0; t < NSRC; ++t)
      for (int c = 0; c < NCOMP; ++c)
        for (int ir = 0; ir < 2; ++ir) {
          double cos0 = h_el(ir, c, t), post = nt == 2 ? h_a(ir, c, t) / 0.01 : 0.0;
          if (c == GR) {
            cos0 += FREE_AIR * h_el(ir, UZ, t);
            post += nt == 2 ? FREE_AIR * h_a(ir, UZ, t) / 0.01 : 0.0;
          }
          EXPECT_NEAR(f.sample(1, ir, c, t), cos0, 1e-13);
          EXPECT_NEAR(f.sample(2, ir, c, t), post, 1e-12);
        }
    const Call& last = f.calls.back();
    EXPECT_EQ(last.mode, nt == 2 ? RunMode::relaxed : RunMode::coseismic);
    EXPECT_EQ(last.slot, nt == 2 ? 0 : -1);
    EXPECT_EQ(last.s, cplx(0.0, 0.0));
    const auto lines = f.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " ===============================================");
    EXPECT_EQ(lines[1], "  1. sub-profile:      10.0000 ->      20.0000 km");
  }
}

// The whole path for nt >= 3 on a relaxation response: the cut-off search probes 0, df, 3 df, ..
// and stops at the first power of two m >= max(64, nt/2) where the postseismic spectrum
// |a / (sigma + b + i 2 pi (m-1) df)| has dropped to 5 % of its zero-frequency level; the series
// are the closed-form step response times exp(pi/nf).
TEST(Tixspec, RelaxationResponseGivesClosedFormSeries) {
  struct Case {
    int nt;
    double b;  // relaxation rate [1/s]
  };
  const double twindow = 1000.0;
  for (const Case cs : {Case{21, 0.004}, Case{200, 0.05}, Case{1000, 0.004}}) {
    SCOPED_TRACE(cs.nt);
    Fixture f({10e3, 20e3});
    const Response h = [&](RunMode mode, cplx s, double, int ir, int c, int t) -> cplx {
      if (mode == RunMode::coseismic) return h_el(ir, c, t);
      return h_el(ir, c, t) + h_a(ir, c, t) / (s + cs.b);
    };
    const double dt = twindow / (cs.nt - 1);
    f.run(h, 3, 0, 1, cs.nt, dt, 0.1);

    const double df = 1.0 / (2 * cs.nt * dt), sigma = 2 * M_PI * df;
    int nf = 1;
    while (nf < std::max(64, cs.nt / 2) ||
           std::abs(1.0 / cplx(sigma + cs.b, 2 * M_PI * (nf - 1) * df)) >
               0.05 / (sigma + cs.b))
      nf *= 2;
    ASSERT_LE(nf, 1024);

    // Probes: slots 1, 2, 3, .. at frequency indices 0, 1, 3, 7, ..; then the loop j = 0..nf-1.
    std::size_t i = 0;
    while (f.calls[i].slot != -1) ++i;
    ++i;
    for (int m = 1, slot = 1; m <= nf; m *= 2, ++slot, ++i) {
      EXPECT_EQ(f.calls.at(i).slot, slot);
      EXPECT_NEAR(f.calls.at(i).s.imag(), 2 * M_PI * (m - 1) * df, 1e-12 * (m + 1) * df);
    }
    for (int j = 0; j < nf; ++j, ++i) {
      EXPECT_EQ(f.calls.at(i).slot, j + 1);
      EXPECT_NEAR(f.calls.at(i).s.real(), sigma, 1e-15);
      EXPECT_NEAR(f.calls.at(i).s.imag(), 2 * M_PI * j * df, 1e-12 * (j + 1) * df);
    }
    EXPECT_EQ(i, f.calls.size());

    const double dtp = cs.nt * dt / nf;
    for (int t = 0; t < NSRC; ++t)
      for (int c = 0; c < NCOMP; ++c) {
        if (!compsel(t, c)) continue;
        for (int ir = 0; ir < 2; ++ir) {
          const double a = h_a(ir, c, t) + (c == GR ? FREE_AIR * h_a(ir, UZ, t) : 0.0);
          const double el = h_el(ir, c, t) + (c == GR ? FREE_AIR * h_el(ir, UZ, t) : 0.0);
          EXPECT_NEAR(f.sample(1, ir, c, t), el, 1e-13 * std::abs(el));
          for (int n = 2; n <= cs.nt; ++n) {
            const double exact = a / cs.b * (1 - std::exp(-cs.b * (n - 1) * dt));
            ASSERT_NEAR(f.sample(n, ir, c, t) / std::exp(M_PI / nf), exact,
                        0.55 * std::abs(a) * dtp + 2.5e-3 * std::abs(a) / cs.b)
                << t << " " << c << " " << ir << " " << n;
          }
        }
      }

    std::ostringstream result;
    result << std::setw(6) << nf;
    const auto lines = f.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "  3. sub-profile:      10.0000 ->      20.0000 km");
    EXPECT_EQ(lines[2], " Finding upper cut-off frequency");
    EXPECT_EQ(lines[3].substr(0, 42), result.str() + " frequencies will be used, cut-off: ");
    EXPECT_NEAR(std::stod(lines[3].substr(42, 12)), (nf - 1) * df, 5e-5 * (nf - 1) * df);
    EXPECT_EQ(lines[3].substr(54), "Hz");
    EXPECT_EQ(lines[4], " ===============================================");
  }
}

// A postseismic spectrum that never decays (an instantaneous jump c after the coseismic step)
// runs the search past the frequency limit: 1024 frequencies, cut-off 1023 df, the warning,
// and the anti-alias filter, which turns the impulse into a clean step of height c.
TEST(Tixspec, SearchPastFrequencyLimitWarnsAndFilters) {
  Fixture f({25e3});
  const double c0 = 0.3;
  f.run([&](RunMode mode, cplx, double, int ir, int c,
            int t) { return cplx(h_el(ir, c, t) + (mode == RunMode::coseismic ? 0.0 : c0), 0.0); },
        1, 0, 0, 101, 10.0, 0.1);
  const double df = 1.0 / (2 * 101 * 10.0);
  const auto lines = f.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "  Warning in kospectra: nfmax (= 1024) may be insufficient!");
  EXPECT_EQ(lines[4].substr(0, 6), "  1024");
  EXPECT_NEAR(std::stod(lines[4].substr(42, 12)), 1023 * df, 5e-5 * 1023 * df);
  EXPECT_EQ(f.diag.nwarn, 1);
  // Twelve probes (m = 1 .. 2048) between the coseismic call and the 1024 frequency samples.
  std::size_t cos = 0;
  while (f.calls[cos].slot != -1) ++cos;
  EXPECT_EQ(f.calls.size() - cos - 1 - 1024, 12u);
  EXPECT_NEAR(f.calls[cos + 12].s.imag(), 2 * M_PI * 2047 * df, 1e-9);
  for (int n = 3; n <= 101; ++n)
    ASSERT_NEAR(f.sample(n, 0, SZZ, 2) / std::exp(M_PI / 1024), c0, 5e-4 * c0) << n;
}

// The search never stops before m = 64 and nt/2: a spectrum that is gone at once still yields
// 64 frequencies, or 512 for nt = 1000.
TEST(Tixspec, SearchMinimumFrequencies) {
  for (const auto& [nt, want] : {std::pair{3, 64}, std::pair{129, 64}, std::pair{130, 128},
                                 std::pair{1000, 512}, std::pair{2048, 1024}}) {
    SCOPED_TRACE(nt);
    Fixture f({10e3});
    f.run(
        [](RunMode mode, cplx s, double, int ir, int c, int t) -> cplx {
          return h_el(ir, c, t) + (mode == RunMode::coseismic || s.imag() > 0 ? 0.0 : 1.0);
        },
        1, 0, 0, nt, 100.0, 0.1);
    EXPECT_EQ(std::stoi(f.lines()[3].substr(0, 6)), want);
    EXPECT_EQ(f.diag.nwarn, 0);
  }
}

}  // namespace
}  // namespace tirax

namespace tirax {
namespace {

// More than 2048 samples would not fit into the packed buffer: stop before any evaluation.
TEST(Tixspec, TooManySamplesForTheBufferIsFatal) {
  Fixture f({10e3});
  try {
    f.run([](RunMode, cplx, double, int, int, int) { return cplx(1.0, 0.0); }, 1, 0, 0, 2049, 1.0,
          0.1);
    FAIL() << "no error";
  } catch (const TiraxError& e) {
    EXPECT_STREQ(e.what(), " Error in tixspec: too many time samples (max. 2048)!");
  }
  EXPECT_TRUE(f.calls.empty());
}

}  // namespace
}  // namespace tirax
