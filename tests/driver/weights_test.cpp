// Smoothing lengths, norm weights and the sub-profile split.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/weights.hpp"

namespace tirax {
namespace {

RunParams distances(std::vector<double> r_m, double dr1) {
  RunParams p;
  p.nr = static_cast<int>(r_m.size());
  for (std::size_t i = 0; i < r_m.size(); ++i) p.r[i] = r_m[i];
  p.dr1 = dr1;
  return p;
}

TEST(Weights, SmoothingLengthHasLowerBoundHalfTheSmallestStep) {
  const RunParams p = distances({0, 10000, 20000, 60000}, 10000);
  DepthGeometry geo;
  compute_weights(p, 0.0, 2000.0, geo);
  EXPECT_EQ(geo.zrec, 0.0);
  EXPECT_EQ(geo.zs, 2000.0);
  EXPECT_DOUBLE_EQ(geo.rsmooth[0], 5000.0);  // bound dr1/2
  EXPECT_DOUBLE_EQ(geo.rsmooth[3], 0.1 * std::hypot(2000.0, 60000.0));
  EXPECT_DOUBLE_EQ(geo.rweight[3], 2000.0 * 2000.0 + std::pow(60000.0 + geo.rsmooth[3], 2));
  // A single distance has no lower bound.
  const RunParams one = distances({30000}, 0);
  compute_weights(one, 4000.0, 1000.0, geo);
  EXPECT_DOUBLE_EQ(geo.rsmooth[0], 0.1 * std::hypot(3000.0, 30000.0));
}

TEST(Weights, SubProfileSplitWorkedExample) {
  // dz = 2 km, distances 0..60 km every 10 km: effective distances 5.39 .. 66.0 km, ratio
  // 12.26, ln(ratio)/ln(2.5) = 2.74 -> 3 steps of g = 2.306. The first sub-profile ends
  // below 2.306 x 5.39 km = 12.4 km, the second below 2.306 x 25.1 km = 57.8 km.
  RunParams p = distances({0, 10000, 20000, 30000, 40000, 50000, 60000}, 10000);
  DepthGeometry geo;
  compute_weights(p, 0.0, 2000.0, geo);
  const auto sp = split_subprofiles(p, geo);
  const std::vector<std::pair<int, int>> want = {{0, 1}, {2, 5}, {6, 6}};
  EXPECT_EQ(sp, want);
}

TEST(Weights, SubProfilesCoverTheListInOrder) {
  for (double dz : {0.0, 500.0, 20000.0}) {
    for (int nr : {1, 2, 17, 401}) {
      RunParams p;
      p.nr = nr;
      for (int i = 0; i < nr; ++i) p.r[static_cast<std::size_t>(i)] = 100.0 * i * i;
      p.dr1 = nr > 1 ? 100.0 : 0.0;
      DepthGeometry geo;
      compute_weights(p, dz, 0.0, geo);
      const auto sp = split_subprofiles(p, geo);
      ASSERT_FALSE(sp.empty());
      EXPECT_EQ(sp.front().first, 0);
      EXPECT_EQ(sp.back().second, nr - 1);
      for (std::size_t k = 0; k < sp.size(); ++k) {
        EXPECT_LE(sp[k].first, sp[k].second);
        if (k > 0) {
          EXPECT_EQ(sp[k].first, sp[k - 1].second + 1);
        }
      }
    }
  }
  // A single distance at zero offset from the source (zero effective distance) is one
  // sub-profile.
  RunParams p;
  p.nr = 1;
  DepthGeometry geo;
  compute_weights(p, 0.0, 0.0, geo);
  EXPECT_EQ(split_subprofiles(p, geo), (std::vector<std::pair<int, int>>{{0, 0}}));
}

}  // namespace
}  // namespace tirax
