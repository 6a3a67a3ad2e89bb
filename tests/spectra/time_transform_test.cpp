// The time transform on synthetic spectra whose inverse Laplace transforms are known.
//
// A slot value H(s) is a response with moduli at the complex frequency s; the step response
// is the inverse transform of H(s)/s. For H(s) = h0 + sum_i a_i / (s + b_i) the coseismic
// value is h0 and the postseismic part is sum_i a_i / b_i (1 - exp(-b_i t)).
//
// The running integral pairs the damping factor of time (k+1) dt' with the transform value of
// time k dt'; since sigma dt' = pi/nf every postseismic value carries the factor exp(pi/nf).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "spectra/time_transform.hpp"

namespace tirax {
namespace {

struct Term {
  double a, b;  // a / (s + b)
};

// One series in the buffer layout: ser[slot + 1], slots -1..NFMAX.
std::vector<cplx> make_series(const TransformSetup& ts, double h0,
                              const std::function<cplx(cplx)>& post) {
  std::vector<cplx> ser(NSLOT, cplx(0.0, 0.0));
  ser[0] = cplx(h0, 0.0);
  const double sigma = 2.0 * M_PI * ts.df;
  for (int j = 0; j < ts.nf; ++j) ser[j + 2] = h0 + post(cplx(sigma, 2.0 * M_PI * j * ts.df));
  return ser;
}

// Sample n (1-based) of the packed series.
double sample(const std::vector<cplx>& ser, int n) {
  return n % 2 == 1 ? ser[(n + 1) / 2 + 1].real() : ser[n / 2 + 1].imag();
}

TransformSetup setup(int nt, double twindow, int nf, bool filter) {
  TransformSetup ts;
  ts.nt = nt;
  ts.dt = twindow / (nt - 1);
  ts.df = 1.0 / (2.0 * nt * ts.dt);
  ts.nf = nf;
  ts.fc = (nf - 1) * ts.df;
  ts.filter = filter;
  return ts;
}

TEST(TimeTransform, RelaxationTermsGiveClosedFormStepResponse) {
  struct Case {
    const char* name;
    std::vector<Term> terms;
    int nt;
    int nf;
    bool filter;
  };
  // Window 100 s; relaxation times from 4 s to 300 s.
  const std::vector<Case> cases = {
      {"one term, nf=64", {{2.0, 0.01}}, 101, 64, false},
      {"one term, even nt", {{2.0, 0.01}}, 100, 64, false},
      {"two terms of both signs", {{2.0, 0.01}, {-3.0, 0.1}}, 101, 64, false},
      {"one fast term, nf=64", {{2.0, 0.05}}, 101, 64, false},
      {"slow term, long series", {{1.0, 1.0 / 300.0}, {0.5, 0.1}}, 1000, 512, false},
      {"filtered, nf=1024", {{2.0, 0.05}, {-0.3, 0.25}}, 101, 1024, true},
      {"filtered, long series", {{1.0, 1.0 / 300.0}, {0.5, 0.1}}, 2000, 1024, true},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    const TransformSetup ts = setup(cs.nt, 100.0, cs.nf, cs.filter);
    const double h0 = -1.7;
    std::vector<cplx> ser = make_series(ts, h0, [&](cplx s) {
      cplx h = 0;
      for (const Term& t : cs.terms) h += t.a / (s + t.b);
      return h;
    });
    TransformWork work;
    transform_series(ser.data(), ts, work);

    EXPECT_EQ(sample(ser, 1), h0);  // the coseismic value passes through untouched
    const double factor = std::exp(M_PI / cs.nf);
    double vmax = 0, errmax = 0;
    for (int n = 2; n <= cs.nt; ++n) {
      const double t = (n - 1) * ts.dt;
      double exact = 0;
      for (const Term& tm : cs.terms) exact += tm.a / tm.b * (1.0 - std::exp(-tm.b * t));
      vmax = std::max(vmax, std::abs(exact));
      errmax = std::max(errmax, std::abs(sample(ser, n) / factor - exact));
    }
    // Accuracy of the left-rectangle rule: the transform value at t = 0 is the mid-point of
    // the jump, so the first step misses about a dt'/2 of each term; beyond that the error
    // stays at the level of the integration and truncation error.
    const double dtp = 1.0 / (2.0 * cs.nf * ts.df);
    double jump = 0;
    for (const Term& tm : cs.terms) jump += std::abs(tm.a);
    EXPECT_LT(errmax, 0.55 * jump * dtp + 2.5e-3 * vmax) << "err " << errmax << " of " << vmax;
  }
}

// g(t) = a t exp(-b t) (spectrum a/(s+b)^2) is continuous at t = 0 and dies out, so the
// rectangle rule is exact to second order on its full integral a/b^2: what remains at late
// times is the factor exp(pi/nf) alone.
TEST(TimeTransform, LateTimeValueCarriesTheDampingFactor) {
  for (int nf : {64, 256}) {
    SCOPED_TRACE(nf);
    const TransformSetup ts = setup(2 * nf - 1, 100.0, nf, false);
    const double a = 0.8, b = 0.07;
    std::vector<cplx> ser =
        make_series(ts, 0.0, [&](cplx s) { return a / ((s + b) * (s + b)); });
    TransformWork work;
    transform_series(ser.data(), ts, work);
    const double t = (ts.nt - 1) * ts.dt;
    const double exact = a / (b * b) * (1.0 - (1.0 + b * t) * std::exp(-b * t));
    const double ratio = sample(ser, ts.nt) / exact;
    EXPECT_NEAR(ratio, std::exp(M_PI / nf), 1e-3);
    EXPECT_GT(ratio - 1.0, 0.9 * (std::exp(M_PI / nf) - 1.0));  // the factor is really there
  }
}

// A constant postseismic spectrum c is an impulse c delta(t): the step response jumps to c at
// once. The anti-alias filter spreads the impulse over a fraction of a sample and removes the
// ringing of the truncated spectrum, leaving a clean step.
TEST(TimeTransform, FilterTurnsImpulseIntoCleanStep) {
  const double c = 0.5;
  double dev[2] = {0, 0};
  for (bool filter : {false, true}) {
    const TransformSetup ts = setup(101, 100.0, 1024, filter);
    std::vector<cplx> ser = make_series(ts, 3.0, [&](cplx) { return cplx(c, 0.0); });
    TransformWork work;
    transform_series(ser.data(), ts, work);
    for (int n = 3; n <= ts.nt; ++n)
      dev[filter] = std::max(dev[filter], std::abs(sample(ser, n) / std::exp(M_PI / ts.nf) - c));
  }
  EXPECT_LT(dev[1], 5e-4 * c);
  EXPECT_GT(dev[0], 5 * dev[1]);
}

TEST(TimeTransform, FilterAcceptsVanishingAndUndefinedSpectra) {
  const TransformSetup ts = setup(11, 10.0, 1024, true);
  std::vector<cplx> ser = make_series(ts, 2.5, [](cplx) { return cplx(0.0, 0.0); });
  TransformWork work;
  transform_series(ser.data(), ts, work);
  EXPECT_EQ(sample(ser, 1), 2.5);
  for (int n = 2; n <= ts.nt + 1; ++n) EXPECT_EQ(sample(ser, n), 0.0) << n;

  // NaN spectra must not hang the corner search.
  ser = make_series(ts, 1.0, [](cplx) { return cplx(std::nan(""), 0.0); });
  transform_series(ser.data(), ts, work);
  EXPECT_TRUE(std::isnan(sample(ser, 2)));
}

// Over the buffer: only selected pairs and the distances of the sub-profile are transformed,
// and Gr receives the free-air term of Uz on every packed sample, the coseismic one included.
TEST(TimeTransform, BufferSelectionAndFreeAirTerm) {
  const TransformSetup ts = setup(9, 50.0, 64, false);
  GreenBuffer grn;
  grn.allocate(4);
  const double sigma = 2.0 * M_PI * ts.df;
  // Gr of the strike-slip source has no response of its own: it must end up as the free-air
  // term alone.
  auto spectrum = [&](int slot, int ir, int c, int t) {
    if (c == GR && t == 1) return cplx(0.0, 0.0);
    if (slot == -1) return cplx(1.0 + c + 10 * t + 100 * ir, 0.25);
    const cplx s(sigma, 2.0 * M_PI * (slot - 1) * ts.df);
    return grn.at(-1, ir, c, t) + (0.1 * (c + 1) + t) / (s + 0.05 * (ir + 1));
  };
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      for (int ir = 0; ir < 4; ++ir)
        for (int slot = -1; slot <= ts.nf; ++slot) grn.at(slot, ir, c, t) = spectrum(slot, ir, c, t);
  const GreenBuffer before = grn;

  TransformWork work;
  time_transform(grn, 1, 2, ts, DEFAULT_METHOD, work);

  const int mz = (ts.nt + 1) / 2;
  for (int t = 0; t < NSRC; ++t) {
    for (int c = 0; c < NCOMP; ++c) {
      for (int ir = 0; ir < 4; ++ir) {
        const cplx* now = grn.series(ir, c, t);
        const cplx* old = before.series(ir, c, t);
        if (ir == 0 || ir == 3 || !compsel(t, c)) {
          for (int k = 0; k < NSLOT; ++k) ASSERT_EQ(now[k], old[k]) << t << " " << c << " " << ir;
          continue;
        }
        if (c == GR && t == 1) {
          for (int k = 1; k <= mz; ++k) ASSERT_EQ(now[k + 1], FREE_AIR * grn.at(k, ir, UZ, t)) << k;
          continue;
        }
        // Independent value of every packed sample: coseismic, then the closed form.
        const double b = 0.05 * (ir + 1);
        const double dtp = 1.0 / (2.0 * ts.nf * ts.df);
        auto expected = [&](int comp, int n) {
          const double cos0 = before.at(-1, ir, comp, t).real();
          if (n == 1) return cos0;
          const double aa = 0.1 * (comp + 1) + t;
          return std::exp(M_PI / ts.nf) * aa / b * (1.0 - std::exp(-b * (n - 1) * ts.dt));
        };
        for (int n = 1; n <= 2 * mz; ++n) {
          const double got = n % 2 ? now[(n + 1) / 2 + 1].real() : now[n / 2 + 1].imag();
          double want = expected(c, n);
          if (c == GR) want += FREE_AIR * expected(UZ, n);
          // Rectangle-rule accuracy, as in the closed-form test above.
          const double jump = 0.1 * (c + 1) + t + (c == GR ? FREE_AIR * (0.1 + t) : 0.0);
          const double tol = 0.55 * jump * dtp + 2.5e-3 * std::abs(expected(c, 2 * mz));
          EXPECT_NEAR(got, want, n == 1 ? 0.0 : tol) << t << " " << c << " " << ir << " n=" << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tirax
