// The layer matrices' inverses side by side in vector lanes give, lane by lane, the bits of
// cdgemp one matrix after the other: on matrices that pivot, tie, nearly or exactly fail, hold
// signed zeros, and on layer matrices with buoyancy; and whole kernels give the same bits and the
// same warnings with every instruction set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/cinv_lanes.hpp"
#include "kernels/cmatrix.hpp"
#include "kernels/kernel_case.hpp"
#include "kernels/kogmat.hpp"

namespace tirax {
namespace {

using testing::KernelSetup;
using testing::LayerSpec;

std::vector<LaneSet> vector_sets() {
  std::vector<LaneSet> sets;
  for (LaneSet s : {LaneSet::sse2, LaneSet::avx2, LaneSet::avx512})
    if (lane_set_available(s)) sets.push_back(s);
  return sets;
}

std::string set_name(LaneSet s) {
  switch (s) {
    case LaneSet::sse2: return "sse2";
    case LaneSet::avx2: return "avx2";
    case LaneSet::avx512: return "avx512";
    default: return "scalar";
  }
}

// Matrices of every kind that takes another path through the elimination.
std::vector<Mat6> test_matrices() {
  std::mt19937_64 gen(2026);
  std::uniform_real_distribution<double> u(-1.0, 1.0), e(-8.0, 8.0), p(0.0, 1.0);
  std::vector<Mat6> out;
  auto random = [&](double zero_share) {
    Mat6 a;
    for (int r = 0; r < 6; ++r) {
      const double rs = std::pow(10.0, e(gen));
      for (int c = 0; c < 6; ++c) {
        const double x = p(gen);
        if (x < zero_share / 2)
          a[6 * c + r] = cplx(0.0, 0.0);
        else if (x < zero_share)
          a[6 * c + r] = cplx(-0.0, x < zero_share * 0.75 ? -0.0 : 0.0);
        else
          a[6 * c + r] = rs * cplx(u(gen), u(gen));
      }
    }
    return a;
  };
  // dense, badly scaled rows; sparse with signed zeros (the skipped leading zeros of the
  // forward substitution)
  for (int t = 0; t < 300; ++t) out.push_back(random(0.0));
  for (int t = 0; t < 300; ++t) out.push_back(random(0.5));
  // permutations with random scales: one candidate per column, rows interchanged everywhere
  for (int t = 0; t < 60; ++t) {
    Mat6 a{};
    int perm[6] = {0, 1, 2, 3, 4, 5};
    std::shuffle(perm, perm + 6, gen);
    for (int c = 0; c < 6; ++c) a[6 * c + perm[c]] = cplx(u(gen), u(gen)) * std::pow(10.0, e(gen));
    out.push_back(a);
  }
  // ties: entries of equal modulus (+-1, +-i), where the later candidate row wins
  for (int t = 0; t < 60; ++t) {
    Mat6 a;
    const cplx units[4] = {cplx(1.0, 0.0), cplx(-1.0, 0.0), cplx(0.0, 1.0), cplx(0.0, -1.0)};
    for (cplx& x : a) x = units[gen() % 4];
    out.push_back(a);
  }
  // nearly singular: one row a rounding away from a combination of two others
  for (int t = 0; t < 60; ++t) {
    Mat6 a = random(0.0);
    for (int c = 0; c < 6; ++c)
      a[6 * c + 5] = a[6 * c + 1] * cplx(0.5, -0.25) + a[6 * c + 3] * (1.0 + 1e-15 * u(gen));
    out.push_back(a);
  }
  // singular: a zero row, two equal rows (an exactly zero pivot), the zero matrix, tiny scales
  for (int t = 0; t < 20; ++t) {
    Mat6 a = random(0.0);
    for (int c = 0; c < 6; ++c) a[6 * c + t % 6] = 0.0;
    out.push_back(a);
    Mat6 b = random(0.0);
    for (int c = 0; c < 6; ++c) b[6 * c + (t + 2) % 6] = b[6 * c + t % 6];
    out.push_back(b);
    Mat6 d = random(0.0);
    for (cplx& x : d) x *= 1e-300;
    out.push_back(d);
  }
  out.push_back(Mat6{});
  // layer matrices with buoyancy at both depths of a sublayer, across the wavenumbers where
  // the modes change character
  const cplx la(3.0e10, 1.0e8), mu(2.5e10, -3.0e8);
  for (double k = 1.0e-8; k < 1.0e-3; k *= 1.7)
    for (double z : {0.0, 1500.0, 20000.0}) {
      Mat6 a;
      kogmat(a, k, z, la, mu, 3000.0, 1.0, false);
      out.push_back(a);
      LayerModes lm;
      kogmodes(lm, k, la, mu, 3000.0, 1.0, false, true);
      kogmat(a, lm, z);
      out.push_back(a);
    }
  std::shuffle(out.begin(), out.end(), gen);
  return out;
}

bool same_bits(const Mat6& a, const Mat6& b) { return std::memcmp(&a, &b, sizeof(Mat6)) == 0; }

TEST(CinvLanes, EveryLaneIsTheBitsOfCdgemp) {
  const std::vector<Mat6> mats = test_matrices();
  std::vector<Mat6> want = mats;
  std::vector<char> want_ok(mats.size());
  int failed = 0;
  for (std::size_t s = 0; s < mats.size(); ++s) {
    Mat6* p = &want[s];
    bool ok = false;
    cinv6_many(&p, &ok, 1, LaneSet::scalar);
    want_ok[s] = ok;
    failed += !ok;
  }
  EXPECT_GE(failed, 60);  // the singular cases fail, so failing lanes sit among good ones
  ASSERT_FALSE(vector_sets().empty()) << "no vector instruction set on this machine";
  for (LaneSet set : vector_sets()) {
    std::vector<Mat6> got = mats;
    // groups of 1 to 17: full groups, partial last groups, single matrices, eight-lane groups
    // with a four-lane rest
    std::size_t s = 0;
    for (int n = 1; s < got.size(); n = n % 17 + 1) {
      const int count = static_cast<int>(std::min<std::size_t>(n, got.size() - s));
      Mat6* p[NSUBMAX];
      bool ok[NSUBMAX];
      for (int j = 0; j < count; ++j) p[j] = &got[s + j];
      cinv6_many(p, ok, count, set);
      for (int j = 0; j < count; ++j) {
        ASSERT_EQ(ok[j], want_ok[s + j] != 0) << set_name(set) << " matrix " << s + j;
        ASSERT_TRUE(same_bits(got[s + j], want[s + j])) << set_name(set) << " matrix " << s + j;
      }
      s += count;
    }
  }
}

// A lane whose matrix is not finite leaves its neighbours alone.
TEST(CinvLanes, ANonFiniteLaneDisturbsNoOther) {
  const std::vector<Mat6> mats = test_matrices();
  for (LaneSet set : vector_sets()) {
    std::vector<Mat6> batch(mats.begin(), mats.begin() + 8);
    std::vector<Mat6> want = batch;
    for (Mat6& m : want) {
      Mat6* p = &m;
      bool ok;
      cinv6_many(&p, &ok, 1, LaneSet::scalar);
    }
    batch[1][7] = cplx(NAN, 0.0);
    batch[6][0] = cplx(INFINITY, 1.0);
    Mat6* p[8];
    bool ok[8];
    for (int j = 0; j < 8; ++j) p[j] = &batch[j];
    cinv6_many(p, ok, 8, set);
    for (int j : {0, 2, 3, 4, 5, 7}) EXPECT_TRUE(same_bits(batch[j], want[j])) << set_name(set) << j;
  }
}

// The inverse is the inverse: A^-1 A = I to rounding (the side-by-side code cannot agree with
// cdgemp by sharing a fault with it: cdgemp's own tests check its solutions by residuals).
TEST(CinvLanes, InvertsTheLayerMatrices) {
  const cplx la(3.0e10, 1.0e8), mu(2.5e10, -3.0e8);
  for (LaneSet set : vector_sets()) {
    std::vector<Mat6> a, ai;
    for (double k : {1e-7, 1e-6, 1e-5})
      for (double z : {0.0, 3000.0}) {
        Mat6 m;
        kogmat(m, k, z, la, mu, 3000.0, 1.0, false);
        a.push_back(m);
      }
    ai = a;
    Mat6* p[6];
    bool ok[6];
    for (int j = 0; j < 6; ++j) p[j] = &ai[j];
    cinv6_many(p, ok, 6, set);
    for (int j = 0; j < 6; ++j) {
      ASSERT_TRUE(ok[j]);
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
          cplx sum = 0.0;
          double scale = 0.0;
          for (int q = 0; q < 6; ++q) {
            sum += ai[j][6 * q + r] * a[j][6 * c + q];
            scale += std::abs(ai[j][6 * q + r]) * std::abs(a[j][6 * c + q]);
          }
          EXPECT_LE(std::abs(sum - (r == c ? 1.0 : 0.0)), 1e-12 * scale) << j << " " << r << c;
        }
    }
  }
}

// The four buoyancy modes side by side and the columns of E formed from them give the bits of
// the scalar modes and matrix: moduli real and complex (with signed zeros), gravity weak and
// strong, wavenumbers on both sides of the divided differences, in both bases, at depths 0, in
// and beyond the range where exp(+-(gamma - k) z) is formed by its series.
TEST(CinvLanes, LayerModesAndMatricesAreTheBitsOfTheScalarCode) {
  if (!lane_set_available(LaneSet::avx2)) GTEST_SKIP() << "no AVX2 on this machine";
  const cplx moduli[][2] = {{cplx(3.0e10, 0.0), cplx(2.5e10, 0.0)},
                            {cplx(3.0e10, 1.0e8), cplx(2.5e10, -3.0e8)},
                            {cplx(4.0e9, -0.0), cplx(1.0e3, 2.0e9)},
                            {cplx(-1.0e9, 5.0e9), cplx(7.0e10, -0.0)}};
  int divided = 0, plain = 0;
  for (const auto& m : moduli)
    for (double gfactor : {1.0e-6, 1.0, 40.0})
      for (bool conditioned : {false, true})
        for (double k = 1.0e-9; k < 1.0e-1; k *= 1.37) {
          LayerModes one, four;
          kogmodes(one, k, m[0], m[1], 3300.0, gfactor, false, conditioned, nullptr,
                   LaneSet::scalar);
          kogmodes(four, k, m[0], m[1], 3300.0, gfactor, false, conditioned, nullptr,
                   LaneSet::avx2);
          ASSERT_EQ(one.divided, four.divided);
          (one.divided ? divided : plain) += 1;
          ASSERT_EQ(std::memcmp(&one.p, &four.p, sizeof one.p), 0) << k;
          for (int d = 0; d < 4; ++d) {
            ASSERT_EQ(one.den[d].im_larger, four.den[d].im_larger);
            ASSERT_EQ(std::memcmp(&one.den[d].ratio, &four.den[d].ratio, sizeof(double)), 0);
            ASSERT_EQ(std::memcmp(&one.den[d].denom, &four.den[d].denom, sizeof(double)), 0);
          }
          if (one.divided) {
            ASSERT_EQ(std::memcmp(&one.dp13, &four.dp13, sizeof one.dp13), 0) << k;
            ASSERT_EQ(std::memcmp(&one.dp42, &four.dp42, sizeof one.dp42), 0) << k;
          }
          for (double z : {0.0, 1.0, 800.0, 3.0e4, -2.0e3}) {
            Mat6 a, b;
            kogmat(a, one, z);
            kogmat(b, four, z);
            ASSERT_TRUE(same_bits(a, b)) << "k " << k << ", z " << z << ", g " << gfactor;
          }
        }
  EXPECT_GT(divided, 50);
  EXPECT_GT(plain, 50);
}

TEST(CinvLanes, KernelsAreTheBitsOfTheScalarEvaluation) {
  const LayerSpec el1{4000.0, 5200.0, 3000.0, 2600.0}, el2{6000.0, 6400.0, 3700.0, 2900.0};
  const LayerSpec burgers{5000.0, 6000.0, 3450.0, 2800.0, 5.0e17, 2.0e18, 0.4};
  const LayerSpec maxwell_hs{0.0, 7900.0, 4500.0, 3300.0, 0.0, 5.0e18, 1.0};
  struct Geometry {
    std::vector<LayerSpec> layers;
    double zrec, zs;
    int surfwater;
  };
  const Geometry geos[] = {
      {{el1, el2, maxwell_hs}, 0.0, 2500.0, 1},
      {{el1, burgers, el2, maxwell_hs}, 6000.0, 2000.0, 0},
      {{el1, burgers, el2, maxwell_hs}, 0.0, 12000.0, 0},
      {{burgers, el1, maxwell_hs}, 2000.0, 7000.0, 1},
      {{el1, burgers, maxwell_hs}, 15000.0, 15000.0, 1},
  };
  for (LaneSet set : vector_sets())
    for (const Geometry& g : geos)
      for (cplx s : {cplx(2.0e-9, 1.0e-9), cplx(0.0, 0.0), cplx(1.0e-8, 3.0e-7)})
        for (bool conditioned : {false, true}) {
          KernelSetup one(g.layers, g.zrec, g.zs, s, 1.0, g.surfwater);
          KernelSetup lanes(g.layers, g.zrec, g.zs, s, 1.0, g.surfwater);
          one.conditioned = lanes.conditioned = conditioned;
          one.ws->lanes = LaneSet::scalar;
          lanes.ws->lanes = set;
          for (double k = 1.0e-7; k < 1.0e-2; k *= 1.05) {
            const Kern want = one.run(k), got = lanes.run(k);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof(Kern)), 0)
                << set_name(set) << ", zrec " << g.zrec << ", zs " << g.zs << ", s " << s
                << ", k " << k;
          }
          EXPECT_EQ(one.diag.nwarn, lanes.diag.nwarn);
          EXPECT_EQ(one.out.str(), lanes.out.str());
        }
}

}  // namespace
}  // namespace tirax
