// The propagation step and the source-level solution with one wavenumber per vector lane give,
// lane by lane, the bits of prop_step and solve_source_level for that lane's own inputs: on
// random and on layer matrices, both kinds of dominant modes, with and without the receiver
// snapshot, unit solutions with exact zeros, a non-finite matrix in one lane, singular systems
// beside regular ones, and the same matrix in several lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/diagnostics.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/kogpsv.hpp"
#include "kernels/psv_lanes.hpp"

namespace tirax {
namespace {

std::vector<LaneSet> lane_sets() {
  std::vector<LaneSet> sets;
  for (LaneSet s : {LaneSet::avx2, LaneSet::avx512})
    if (lane_set_available(s)) sets.push_back(s);
  return sets;
}

std::string set_name(LaneSet s) { return s == LaneSet::avx512 ? "avx512" : "avx2"; }

// A lane block of n entries, and access to entry e of lane l.
struct Block {
  int n, w;
  std::vector<double> v;
  Block(int n_, int w_) : n(n_), w(w_), v(2 * n_ * w_, 0.0) {}
  void set(int e, int l, cplx z) {
    v[2 * e * w + l] = z.real();
    v[(2 * e + 1) * w + l] = z.imag();
  }
  cplx get(int e, int l) const { return cplx(v[2 * e * w + l], v[(2 * e + 1) * w + l]); }
  // The same bits in lane l, except that any NaN equals any NaN: which operand's NaN an
  // addition passes on (and so its sign) is the compiler's choice of operand order, in the
  // one-wavenumber routines as well.
  bool lane_equal(const Block& o, int l) const {
    for (int e = 0; e < 2 * n; ++e) {
      const double a = v[e * w + l], b = o.v[e * w + l];
      if (std::isnan(a) && std::isnan(b)) continue;
      if (std::memcmp(&a, &b, sizeof a) != 0) return false;
    }
    return true;
  }
};

struct Rng {
  std::mt19937_64 gen{2027};
  std::uniform_real_distribution<double> u{-1.0, 1.0}, e{-4.0, 4.0};
  cplx z(double scale = 1.0) { return scale * cplx(u(gen), u(gen)); }
  Mat6 mat() {
    Mat6 m;
    for (int c = 0; c < 6; ++c) {
      const double s = std::pow(10.0, e(gen));
      for (int r = 0; r < 6; ++r) m[6 * c + r] = z(s);
    }
    return m;
  }
};

// Layer matrices of one sublayer of thickness h at wavenumber k for a step downward (a = E(h),
// b = E(0)^-1) or upward (a = E(0), b = E(h)^-1).
LayerModes layer_modes(double k) {
  const cplx la(3.0e10, 1.0e8), mu(2.5e10, -3.0e8);
  LayerModes lm;
  kogmodes(lm, k, la, mu, 3000.0, 1.0, false, true);
  return lm;
}
void layer_pair(double k, double h, int grow, Mat6& a, Mat6& b) {
  const LayerModes lm = layer_modes(k);
  const double za = grow == GROW_DOWN ? h : 0.0;
  kogmat(a, lm, za);
  Diagnostics diag;
  kogmativ(b, lm, h - za, diag);
}

// The three modes that decay downward (columns 1, 3, 5 of E(z)), where the upward propagation
// starts.
Mat63 decaying_modes(double k, double z) {
  Mat6 e;
  kogmat(e, layer_modes(k), z);
  Mat63 y;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 6; ++r) y[6 * c + r] = e[6 * (2 * c + 1) + r];
  return y;
}

// The unit solutions the propagation starts from at the surface (many exact zeros).
Mat63 unit_solutions(double k) {
  Mat63 y{};
  y[0] = 1.0;
  y[1] = -9820.0;
  y[5] = -8.38579e-7;
  y[6 + 2] = 1.0;
  y[12 + 4] = 1.0;
  y[12 + 5] = k;
  return y;
}

enum class Inputs { random, unit_y_some_lanes, layers };

struct StepCase {
  const char* name;
  Inputs inputs;
  int grow;
  bool rescale_yr;
  int nonfinite_lane;  // lane whose matrix a (and b) holds an infinity and a NaN, or -1
  bool repeated;       // all lanes share one pair of matrices (y still differs)
};

const StepCase step_cases[] = {
    {"random down", Inputs::random, GROW_DOWN, false, -1, false},
    {"random up, snapshot", Inputs::random, GROW_UP, true, -1, false},
    {"random down, snapshot", Inputs::random, GROW_DOWN, true, -1, false},
    {"unit y in some lanes down, snapshot", Inputs::unit_y_some_lanes, GROW_DOWN, true, -1, false},
    {"unit y in some lanes up", Inputs::unit_y_some_lanes, GROW_UP, false, -1, false},
    {"unit y, non-finite matrix in lane 2", Inputs::unit_y_some_lanes, GROW_DOWN, true, 2, false},
    {"random, non-finite matrix in lane 1", Inputs::random, GROW_DOWN, true, 1, false},
    {"random, non-finite matrix in last lane", Inputs::random, GROW_UP, true, 7, false},
    {"repeated matrices, unit y", Inputs::unit_y_some_lanes, GROW_UP, true, -1, true},
    {"layer matrices down, snapshot", Inputs::layers, GROW_DOWN, true, -1, false},
    {"layer matrices up", Inputs::layers, GROW_UP, false, -1, false},
};

TEST(PsvLanes, StepIsTheBitsOfPropStepInEveryLane) {
  if (lane_sets().empty()) GTEST_SKIP() << "no AVX2 on this machine";
  Rng rng;
  for (LaneSet set : lane_sets()) {
    const int w = psv_lanes(set);
    for (const StepCase& tc : step_cases) {
      SCOPED_TRACE(set_name(set) + ": " + tc.name);
      std::vector<Mat6> a(w), b(w);
      std::vector<const Mat6*> pa(w), pb(w);
      Block y(18, w), yr(18, w);
      std::vector<double> eps(w);
      for (int l = 0; l < w; ++l) {
        const double k = 1e-6 * (1.0 + l);
        if (tc.inputs == Inputs::layers) {
          layer_pair(k, 800.0 + 300.0 * l, tc.grow, a[l], b[l]);
        } else {
          a[l] = rng.mat();
          b[l] = rng.mat();
        }
        pa[l] = tc.repeated ? &a[0] : &a[l];
        pb[l] = tc.repeated ? &b[0] : &b[l];
        // unit solutions (exact zeros) in even lanes only, so lanes differ in their skips
        const bool unit = tc.inputs == Inputs::layers ||
                          (tc.inputs == Inputs::unit_y_some_lanes && l % 2 == 0);
        const Mat63 u = tc.inputs == Inputs::layers && tc.grow == GROW_UP
                            ? decaying_modes(k, 800.0 + 300.0 * l)
                            : unit_solutions(k);
        for (int e = 0; e < 18; ++e) {
          y.set(e, l, unit ? u[e] : rng.z());
          yr.set(e, l, rng.z(0.5));
        }
        eps[l] = std::exp(-k * (800.0 + 300.0 * l));
      }
      if (tc.nonfinite_lane >= 0 && tc.nonfinite_lane < w) {
        const int l = tc.nonfinite_lane;
        // b column 3 meets y[3], which is 0 in the unit solutions: that product is left out
        a[l][7] = cplx(std::numeric_limits<double>::infinity(), 1.0);
        b[l][6 * 3 + 1] = cplx(std::numeric_limits<double>::quiet_NaN(), 0.0);
        yr.set(2, l, cplx(-std::numeric_limits<double>::infinity(), 0.0));
      }
      // a few steps, each from the lanes' own results so far
      Block y_ref = y, yr_ref = yr;
      for (int s = 0; s < 3; ++s) {
        prop_step_lanes(set, pa.data(), pb.data(), y.v.data(), yr.v.data(), eps.data(), tc.grow,
                        tc.rescale_yr);
        prop_step_lanes_reference(set, pa.data(), pb.data(), y_ref.v.data(), yr_ref.v.data(),
                                  eps.data(), tc.grow, tc.rescale_yr);
        for (int l = 0; l < w; ++l) {
          ASSERT_TRUE(y.lane_equal(y_ref, l)) << "y, step " << s << ", lane " << l;
          ASSERT_TRUE(yr.lane_equal(yr_ref, l)) << "yr, step " << s << ", lane " << l;
        }
      }
      // the layer chains stay finite, so they compare more than NaN patterns
      if (tc.inputs == Inputs::layers) {
        for (double v : y.v) ASSERT_TRUE(std::isfinite(v));
      }
    }
  }
}

// One lane of prop_step_lanes is prop_step itself (the reference loop is no tautology).
TEST(PsvLanes, ReferenceLaneIsPropStep) {
  if (lane_sets().empty()) GTEST_SKIP() << "no AVX2 on this machine";
  const LaneSet set = lane_sets().front();
  const int w = psv_lanes(set);
  Mat6 a, b;
  layer_pair(3e-6, 1200.0, GROW_DOWN, a, b);
  std::vector<const Mat6*> pa(w, &a), pb(w, &b);
  Block y(18, w), yr(18, w);
  std::vector<double> eps(w, 0.25);
  const Mat63 u = unit_solutions(3e-6);
  for (int l = 0; l < w; ++l)
    for (int e = 0; e < 18; ++e) {
      y.set(e, l, u[e]);
      yr.set(e, l, u[e] * 0.5);
    }
  prop_step_lanes(set, pa.data(), pb.data(), y.v.data(), yr.v.data(), eps.data(), GROW_DOWN,
                  true);
  Mat63 y1 = u, yr1 = u;
  for (cplx& z : yr1) z *= 0.5;
  prop_step(a, b, y1, yr1, 0.25, GROW_DOWN, true);
  for (int e = 0; e < 18; ++e) {
    const cplx got = y.get(e, w - 1), got_r = yr.get(e, w - 1);
    EXPECT_EQ(std::memcmp(&y1[e], &got, sizeof(cplx)), 0) << "entry " << e;
    EXPECT_EQ(std::memcmp(&yr1[e], &got_r, sizeof(cplx)), 0) << "entry " << e;
  }
}

enum class System { random, sparse_jumps, layers };

struct SolveCase {
  const char* name;
  System system;
  int singular_lane;   // lane with a zero row (or, with `pivot_zero`, two equal rows), or -1
  bool pivot_zero;     // the singular lane fails at a zero pivot instead of a zero row
  int nonfinite_lane;  // lane whose system holds an infinity, or -1
};

const SolveCase solve_cases[] = {
    {"random", System::random, -1, false, -1},
    {"random, zero row in lane 2", System::random, 2, false, -1},
    {"random, equal rows in lane 0", System::random, 0, true, -1},
    {"sparse jumps with signed zeros", System::sparse_jumps, -1, false, -1},
    {"sparse jumps, zero row in lane 3", System::sparse_jumps, 3, false, -1},
    {"sparse jumps, infinity in lane 1", System::sparse_jumps, -1, false, 1},
    {"layer solutions", System::layers, -1, false, -1},
    {"layer solutions, equal rows in lane 1", System::layers, 1, true, -1},
};

TEST(PsvLanes, SolveIsTheBitsOfSolveSourceLevelInEveryLane) {
  if (lane_sets().empty()) GTEST_SKIP() << "no AVX2 on this machine";
  Rng rng;
  std::uniform_int_distribution<int> pick(0, 5);
  for (LaneSet set : lane_sets()) {
    const int w = psv_lanes(set);
    for (const SolveCase& tc : solve_cases) {
      SCOPED_TRACE(set_name(set) + ": " + tc.name);
      Block yup(18, w), ylo(18, w), x(6 * NSRC, w);
      for (int l = 0; l < w; ++l) {
        const double k = 2e-6 * (1.0 + l);
        if (tc.system == System::layers) {
          // two solutions carried down and up a few sublayers, as at a source level
          Mat6 a, b;
          Mat63 u = unit_solutions(k), yr{};
          layer_pair(k, 1000.0, GROW_DOWN, a, b);
          for (int s = 0; s < 3; ++s)
            prop_step(a, b, u, yr, std::exp(-k * 1000.0), GROW_DOWN, false);
          layer_pair(k, 1000.0, GROW_UP, a, b);
          Mat63 d = decaying_modes(k, 1000.0);
          for (int s = 0; s < 2; ++s)
            prop_step(a, b, d, yr, std::exp(-k * 1000.0), GROW_UP, false);
          for (int e = 0; e < 18; ++e) {
            yup.set(e, l, u[e]);
            ylo.set(e, l, d[e]);
          }
        } else {
          for (int e = 0; e < 18; ++e) {
            yup.set(e, l, rng.z(std::pow(10.0, rng.e(rng.gen))));
            ylo.set(e, l, rng.z(std::pow(10.0, rng.e(rng.gen))));
          }
        }
        for (int e = 0; e < 6 * NSRC; ++e) {
          cplx v = rng.z();
          // point-source jumps: few non-zero components, zeros of both signs
          if (tc.system != System::random && pick(rng.gen) < 4)
            v = pick(rng.gen) < 3 ? cplx(-0.0, 0.0) : cplx(0.0, -0.0);
          x.set(e, l, v);
        }
      }
      if (tc.singular_lane >= 0 && tc.singular_lane < w) {
        const int l = tc.singular_lane, r = 1 + l % 4;
        for (int c = 0; c < 3; ++c) {
          yup.set(6 * c + r, l, tc.pivot_zero ? yup.get(6 * c + r - 1, l) : 0.0);
          ylo.set(6 * c + r, l, tc.pivot_zero ? ylo.get(6 * c + r - 1, l) : 0.0);
        }
      }
      if (tc.nonfinite_lane >= 0 && tc.nonfinite_lane < w)
        yup.set(4, tc.nonfinite_lane, cplx(std::numeric_limits<double>::infinity(), 0.0));
      Block x_ref = x;
      const unsigned ok = solve_source_level_lanes(set, yup.v.data(), ylo.v.data(), x.v.data());
      const unsigned ok_ref =
          solve_source_level_lanes_reference(set, yup.v.data(), ylo.v.data(), x_ref.v.data());
      EXPECT_EQ(ok, ok_ref);
      for (int l = 0; l < w; ++l) {
        // a zero row fails; equal rows fail where the elimination meets an exact zero pivot
        if (l == tc.singular_lane && !tc.pivot_zero) {
          EXPECT_EQ((ok >> l) & 1u, 0u) << "lane " << l;
        } else if (l != tc.singular_lane && l != tc.nonfinite_lane) {
          EXPECT_EQ((ok >> l) & 1u, 1u) << "lane " << l;
        }
        if ((ok_ref >> l) & 1u) {
          EXPECT_TRUE(x.lane_equal(x_ref, l)) << "lane " << l;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tirax
