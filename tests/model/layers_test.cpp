// Gradient layers, model layers with their listing, and the sublayer stack.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "model/layers.hpp"

namespace tirax {
namespace {

ProfilePoint pt(double depth_km, double la, double mu, double rho, double etk = 0,
                double etm = 0, double alpha = 1) {
  return {depth_km * 1000.0, la, mu, rho, etk, etm, alpha};
}

RunParams profile(std::vector<ProfilePoint> pts) {
  RunParams p;
  p.nprof = static_cast<int>(pts.size());
  p.profile = std::move(pts);
  return p;
}

LayerModel discretize(const RunParams& p, int* flag = nullptr, std::string* listing = nullptr) {
  LayerModel m;
  std::ostringstream os;
  const int f = discretize_model(build_gradient_layers(p), m, os);
  if (flag) *flag = f;
  if (listing) *listing = os.str();
  return m;
}

// Depth of the top of model layer l.
double layer_top(const LayerModel& m, int l) {
  double z = 0;
  for (int i = 0; i < l; ++i) z += m.thick[static_cast<std::size_t>(i)];
  return z;
}

TEST(Layers, GradientLayersSkipDiscontinuitiesAndReversals) {
  const RunParams p = profile({pt(0, 1, 1, 1), pt(10, 2, 2, 2), pt(10, 3, 3, 3), pt(20, 4, 4, 4),
                               pt(15, 5, 5, 5), pt(30, 6, 6, 6)});
  const GradientLayers g = build_gradient_layers(p);
  ASSERT_EQ(g.ngrad, 4);
  EXPECT_EQ(g.g[0].ztop, 0.0);
  EXPECT_EQ(g.g[0].zbot, 10000.0);
  EXPECT_EQ(g.g[0].bot[P_LA], 2.0);
  EXPECT_EQ(g.g[1].ztop, 10000.0);  // after the discontinuity: the values of the second point
  EXPECT_EQ(g.g[1].top[P_LA], 3.0);
  EXPECT_EQ(g.g[1].bot[P_RHO], 4.0);
  EXPECT_EQ(g.g[2].ztop, 15000.0);  // 20 -> 15 km makes no layer
  EXPECT_EQ(g.g[2].zbot, 30000.0);
  EXPECT_EQ(g.g[2].top[P_MU], 5.0);
  EXPECT_EQ(g.g[3].ztop, 30000.0);  // half-space: the last point
  EXPECT_EQ(g.g[3].top[P_MU], 6.0);
}

TEST(Layers, LayerCountsFromParameterChanges) {
  struct Case {
    const char* what;
    ProfilePoint top, bot;
    int n;  // model layers cut from the gradient layer
  };
  const Case cases[] = {
      {"no change", pt(0, 3e10, 3e10, 2700), pt(10, 3e10, 3e10, 2700), 1},
      {"mu 3.0e10 -> 3.3e10: round(1.905)", pt(0, 3e10, 3.0e10, 2700), pt(10, 3e10, 3.3e10, 2700), 2},
      {"etm 0 -> 1e19: 4 x 2", pt(0, 3e10, 3e10, 2700, 0, 0), pt(10, 3e10, 3e10, 2700, 0, 1e19), 8},
      {"rho 2700 -> 2970: d/0.05 = 1.905", pt(0, 3e10, 3e10, 2700), pt(10, 3e10, 3e10, 2970), 2},
      {"alpha 0.5 -> 1: 4 x 2/3 = 2.67", pt(0, 3e10, 3e10, 2700, 1e18, 0, 0.5), pt(10, 3e10, 3e10, 2700, 1e18, 0, 1.0), 3},
      {"la 1 -> 3: 2 x 2/4 / 0.05 = 20", pt(0, 1e10, 3e10, 2700), pt(10, 3e10, 3e10, 2700), 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LayerModel m = discretize(profile({c.top, c.bot}));
    ASSERT_EQ(m.nlay, c.n + 1);
    // The layers fill the gradient layer with equal thicknesses, and each holds the linear
    // profile at its centre depth.
    for (int l = 0; l < c.n; ++l) {
      const auto i = static_cast<std::size_t>(l);
      EXPECT_NEAR(m.thick[i], 10000.0 / c.n, 1e-9);
      const double w = (layer_top(m, l) + 0.5 * m.thick[i]) / 10000.0;
      EXPECT_NEAR(m.mu[i], c.top.mu + w * (c.bot.mu - c.top.mu), 1e-6 * c.bot.mu);
      EXPECT_NEAR(m.rho[i], c.top.rho + w * (c.bot.rho - c.top.rho), 1e-9);
      EXPECT_NEAR(m.etm[i], c.top.etm + w * (c.bot.etm - c.top.etm), 1e-9 * (1 + c.bot.etm));
      EXPECT_NEAR(m.alpha[i], c.top.alpha + w * (c.bot.alpha - c.top.alpha), 1e-12);
    }
    const auto h = static_cast<std::size_t>(c.n);
    EXPECT_EQ(m.thick[h], 0.0);
    EXPECT_EQ(m.mu[h], c.bot.mu);  // half-space: the last profile point
  }
}

// Viscosities near the largest double: 2|bot - top| overflows, the relative change (about 2,
// 4 x 2 = 8 layers) does not; bot - top itself overflowing asks for more layers than the model
// holds. Neither converts an infinite count to an integer.
TEST(Layers, HugeParameterChangesCutFiniteLayerCountsOrReportTooMany) {
  const LayerModel m = discretize(profile({pt(0, 3e10, 3e10, 2700, 0, 1e18),
                                           pt(10, 3e10, 3e10, 2700, 0, 1e308)}));
  EXPECT_EQ(m.nlay, 9);
  int flag = 0;
  discretize(profile({pt(0, 3e10, 3e10, 2700, 0, -1.7e308), pt(10, 3e10, 3e10, 2700, 0, 1.7e308)}),
             &flag);
  EXPECT_EQ(flag, 0) << "sum 0: no relative change";
  discretize(profile({pt(0, 3e10, 3e10, 2700, 0, -1e308), pt(10, 3e10, 3e10, 2700, 0, 1.7e308)}),
             &flag);
  EXPECT_EQ(flag, 1);
}

TEST(Layers, SingleProfilePointIsAHalfSpace) {
  std::string listing;
  const LayerModel m = discretize(profile({pt(0, 3e10, 3e10, 2700)}), nullptr, &listing);
  ASSERT_EQ(m.nlay, 1);
  EXPECT_EQ(m.thick[0], 0.0);
  EXPECT_EQ(listing,
            "  no thick(m)      la(Pa)      mu(Pa)    rho(kg/m^3)   etk(Pa*s)   etm(Pa*s)    alpha\n"
            "   1     0.0000  0.3000E+11  0.3000E+11  0.2700E+04  0.0000E+00  0.0000E+00  0.1000E+01\n");
}

TEST(Layers, ListingAndElasticFlags) {
  std::string listing;
  const LayerModel m = discretize(profile({pt(0, 3e10, 3e10, 2700), pt(12.5, 3e10, 3e10, 2700),
                                           pt(12.5, 3e10, 3e10, 2700, 1e18, 0, 0.5),
                                           pt(20, 3e10, 3e10, 2700, 1e18, 0, 0.5),
                                           pt(20, 3e10, 3e10, 2700, 0, 1e19, 1)}),
                                  nullptr, &listing);
  ASSERT_EQ(m.nlay, 3);
  EXPECT_TRUE(m.elastic[0]);
  EXPECT_FALSE(m.elastic[1]);  // Kelvin element present
  EXPECT_FALSE(m.elastic[2]);  // Maxwell element present
  std::istringstream is(listing);
  std::string line;
  std::getline(is, line);
  EXPECT_EQ(line.size(), 85u);
  std::getline(is, line);
  EXPECT_EQ(line, "   1 12500.0000  0.3000E+11  0.3000E+11  0.2700E+04  0.0000E+00  0.0000E+00  0.1000E+01");
  std::getline(is, line);
  EXPECT_EQ(line, "   2  7500.0000  0.3000E+11  0.3000E+11  0.2700E+04  0.1000E+19  0.0000E+00  0.5000E+00");
}

TEST(Layers, OverflowAtTheHundredthLayer) {
  // Every gradient layer with la going 1 -> 3 needs 20 model layers.
  auto make = [](int ngrad_layers, int extra_single) {
    std::vector<ProfilePoint> pts;
    double z = 0;
    for (int i = 0; i < ngrad_layers; ++i) {
      pts.push_back(pt(z, 1e10, 3e10, 2700));
      z += 1;
      pts.push_back(pt(z, 3e10, 3e10, 2700));
    }
    for (int i = 0; i < extra_single; ++i) {
      z += 1;
      pts.push_back(pt(z, 3e10, 3e10, 2700));
    }
    return profile(pts);
  };
  int flag = -1;
  LayerModel m = discretize(make(4, 19), &flag);  // 80 + 19 = 99 layers + half-space
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(m.nlay, 100);
  discretize(make(4, 20), &flag);  // a 100th layer above the half-space
  EXPECT_EQ(flag, 1);
  discretize(make(5, 0), &flag);
  EXPECT_EQ(flag, 1);
}

// A model of 2, 3 and 5 km layers over a half-space (interfaces at 2, 5 and 10 km).
LayerModel three_layers() {
  LayerModel m;
  m.nlay = 4;
  m.thick[0] = 2000;
  m.thick[1] = 3000;
  m.thick[2] = 5000;
  m.thick[3] = 0;
  return m;
}

TEST(Layers, SublayerCases) {
  struct Case {
    const char* what;
    double zrec, zs;
    std::vector<double> tops;  // sublayer tops [m]
    std::vector<int> lsub;
    int lrec, lsrc;
  };
  const Case cases[] = {
      {"receiver at the surface", 0, 3000, {0, 2000, 3000, 5000, 10000}, {0, 1, 1, 2, 3}, 0, 2},
      {"source equal to receiver", 3000, 3000, {0, 2000, 3000, 5000, 10000}, {0, 1, 1, 2, 3}, 2, 2},
      {"source on an interface", 0, 5000, {0, 2000, 5000, 10000}, {0, 1, 2, 3}, 0, 2},
      {"source in the half-space", 0, 12000, {0, 2000, 5000, 10000, 12000}, {0, 1, 2, 3, 3}, 0, 4},
      {"source at the half-space top", 1000, 10000, {0, 1000, 2000, 5000, 10000}, {0, 0, 1, 2, 3}, 1, 4},
      {"receiver below the source", 7000, 1000, {0, 1000, 2000, 5000, 7000, 10000}, {0, 0, 1, 2, 2, 3}, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sublayers s;
    build_sublayers(three_layers(), c.zrec, c.zs, s);
    ASSERT_EQ(s.nsub, static_cast<int>(c.tops.size()));
    for (int k = 0; k + 1 < s.nsub; ++k) {
      const auto i = static_cast<std::size_t>(k);
      EXPECT_EQ(s.hsub[i], c.tops[i + 1] - c.tops[i]);
    }
    EXPECT_EQ(s.hsub[static_cast<std::size_t>(s.nsub - 1)], 0.0);
    for (int k = 0; k < s.nsub; ++k) EXPECT_EQ(s.lsub[static_cast<std::size_t>(k)], c.lsub[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(s.lrec, c.lrec);
    EXPECT_EQ(s.lsrc, c.lsrc);
  }
  Sublayers s;
  build_sublayers(three_layers(), 0, 12000, s);
  EXPECT_EQ(s.zsub[4], 2000.0);  // 2 km below the half-space top
  Sublayers one;
  LayerModel hs;
  hs.nlay = 1;
  build_sublayers(hs, 0, 0, one);
  EXPECT_EQ(one.nsub, 1);
  EXPECT_EQ(one.lrec, 0);
  EXPECT_EQ(one.lsrc, 0);
}

// For many receiver and source depths, the stack is consistent with the model: each sublayer
// lies inside its model layer, zsub is its depth below that layer's top, every interface is a
// sublayer top, and the receiver and source sit at the top of lrec and lsrc.
TEST(Layers, SublayerStackMatchesModelForManyDepths) {
  // Irregular thicknesses (running sums not exact in binary).
  LayerModel m;
  m.nlay = 6;
  const double th[] = {1234.5, 333.3, 0.1, 2718.28, 999.9, 0};
  for (int l = 0; l < 6; ++l) m.thick[static_cast<std::size_t>(l)] = th[l];
  std::vector<double> iface;
  double z = 0;
  for (int l = 0; l < 5; ++l) iface.push_back(z += th[l]);
  std::vector<double> depths = {0.0, 1.0, 1234.5, 1500.0, 5000.0, 9000.0};
  depths.insert(depths.end(), iface.begin(), iface.end());
  for (double zrec : depths) {
    for (double zs : depths) {
      SCOPED_TRACE(std::to_string(zrec) + " / " + std::to_string(zs));
      Sublayers s;
      build_sublayers(m, zrec, zs, s);
      ASSERT_LE(s.nsub, m.nlay + 2);
      std::vector<double> top(static_cast<std::size_t>(s.nsub), 0.0);
      for (int k = 1; k < s.nsub; ++k) {
        const auto i = static_cast<std::size_t>(k);
        EXPECT_GT(s.hsub[i - 1], 0.0);
        top[i] = top[i - 1] + s.hsub[i - 1];
      }
      for (int k = 0; k < s.nsub; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const int l = s.lsub[i];
        const double ltop = l == 0 ? 0.0 : iface[static_cast<std::size_t>(l - 1)];
        EXPECT_GE(top[i], ltop - 1e-9);
        if (l < m.nlay - 1) {
          EXPECT_LT(top[i], iface[static_cast<std::size_t>(l)] - 1e-9);
        }
        EXPECT_NEAR(s.zsub[i], top[i] - ltop, 1e-9);
      }
      for (double zi : iface) {
        bool found = false;
        for (double t : top) found = found || std::fabs(t - zi) < 1e-9;
        EXPECT_TRUE(found) << zi;
      }
      ASSERT_GE(s.lrec, 0);
      ASSERT_GE(s.lsrc, 0);
      EXPECT_NEAR(top[static_cast<std::size_t>(s.lrec)], zrec, 1e-9);
      EXPECT_NEAR(top[static_cast<std::size_t>(s.lsrc)], zs, 1e-9);
    }
  }
}

}  // namespace
}  // namespace tirax
