// Kernel driver: limits and identities that hold independently of the propagator arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/messages.hpp"
#include "kernels/kogpsv.hpp"
#include "kernels/kogref.hpp"
#include "kernels/kernel_case.hpp"
#include "kernels/tixkern.hpp"
#include "kernels/tixsh.hpp"
#include "model/rheology.hpp"
#include "wavenumber/jumps.hpp"

namespace tirax {
namespace {

using testing::LayerSpec;
using testing::make_model;
using testing::make_sublayers;

using KernelCase = testing::KernelSetup;

bool finite(const Kern& k) {
  for (const cplx& v : k)
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
  return true;
}

const std::vector<LayerSpec> kHalfSpace = {{0.0, 6000.0, 3464.0, 2700.0, 0.0, 1.0e18, 1.0}};

// In a homogeneous half-space without gravity the layered problem is the reference problem:
// the reduced kernels 0..5 vanish for every source type, level and wavenumber.
TEST(Tixkern, HomogeneousHalfSpaceWithoutGravityReducesToZero) {
  struct Case {
    double zrec, zs;
    int surfwater;
  };
  const Case cases[] = {{0.0, 5000.0, 1}, {0.0, 5000.0, 0}, {2000.0, 5000.0, 1},
                        {5000.0, 5000.0, 0}, {9000.0, 5000.0, 1}, {3000.0, 0.0, 1}};
  const cplx svals[] = {cplx(0.0, 0.0), cplx(1.0e-8, 3.0e-8)};  // elastic, Maxwell at complex s
  for (const Case& c : cases)
    for (cplx s : svals)
      for (double k : {1.0e-5, 3.0e-4, 2.0e-3}) {
        KernelCase st(kHalfSpace, c.zrec, c.zs, s, 0.0, c.surfwater);
        const Kern kern = st.run(k);
        const auto scale = testing::natural_scales(st, kern, k);
        for (int i = 0; i < 6; ++i) {
          for (int t = 0; t < 4; ++t)
            EXPECT_LE(std::abs(kern[8 * t + i]), 1e-12 * scale[i])
                << "zrec " << c.zrec << " zs " << c.zs << " k " << k << " t " << t << " i " << i;
        }
        EXPECT_EQ(st.diag.nwarn, 0);
      }
}


// Two layers over a half-space (the middle one a Maxwell body).
const std::vector<LayerSpec> kLayered = {{2000.0, 5000.0, 2900.0, 2600.0},
                                         {3000.0, 6000.0, 3460.0, 2800.0, 0.0, 1.0e18, 1.0},
                                         {0.0, 7000.0, 4000.0, 3200.0}};

// Very large k*h must neither overflow nor lose the free-surface identities: at a surface
// receiver above a deeper source the normal stress is 0, the gravity is k times the potential,
// and the P-SV and SH shear stresses vanish exactly; the potential and gravity are never reduced.
TEST(Tixkern, LargeWavenumbersStayFiniteAndKeepTheSurfaceIdentities) {
  struct Case {
    double zrec, zs;
  };
  const Case cases[] = {{0.0, 3500.0}, {0.0, 0.0},       {3500.0, 3500.0}, {1000.0, 3500.0},
                        {6500.0, 3500.0}, {4000.0, 7000.0}, {0.0, 9000.0}};
  for (const Case& c : cases)
    for (double kh : {1.0, 500.0, 5000.0})  // k times the 2 km thickness of the top layer
      for (int sw : {0, 1}) {
        const double k = kh / 2000.0;  // 0.25 keeps the buoyancy terms, 2.5 drops them
        KernelCase st(kLayered, c.zrec, c.zs, cplx(1.0e-9, 2.0e-9), 1.0, sw);
        const Kern kern = st.run(k);
        const std::string what = "zrec " + std::to_string(c.zrec) + " zs " +
                                 std::to_string(c.zs) + " kh " + std::to_string(kh);
        EXPECT_TRUE(finite(kern)) << what;
        EXPECT_TRUE(finite(st.ws->kernref)) << what;
        EXPECT_EQ(st.diag.nwarn, 0) << what;
        for (int t = 0; t < 4; ++t) {
          EXPECT_EQ(st.ws->kernref[8 * t + 6], cplx(0.0, 0.0));
          EXPECT_EQ(st.ws->kernref[8 * t + 7], cplx(0.0, 0.0));
          if (c.zrec == 0.0) {
            EXPECT_EQ(kern[8 * t + 7], k * kern[8 * t + 6]) << what;
            if (c.zs > 0.0) {
              EXPECT_EQ(kern[8 * t + 1], cplx(0.0, 0.0)) << what << " source " << t;
              EXPECT_EQ(kern[8 * t + 3], cplx(0.0, 0.0)) << what << " source " << t;
              EXPECT_EQ(kern[8 * t + 5], cplx(0.0, 0.0)) << what << " source " << t;
            }
          }
        }
      }
}

// Far from every interface (k h >> 1) a source sees only its own layer: with the receiver at
// the source level and the reference medium equal to that layer, the reduced kernels vanish.
TEST(Tixkern, ReceiverAtDeepSourceMatchesTheLocalHalfSpaceAtLargeWavenumber) {
  for (double zs : {1000.0, 3500.0, 9000.0})  // in each of the three model layers
    for (double k : {0.5, 5.0}) {  // 500 and 5000 times the inverse distance to the nearest interface
      KernelCase st(kLayered, zs, zs, cplx(1.0e-9, 2.0e-9), 0.0, 1);
      const Kern kern = st.run(k);
      const auto scale = testing::natural_scales(st, kern, k);
      for (int i = 0; i < 6; ++i)
        for (int t = 0; t < 4; ++t) {
          // 1e-10: in the half-space sublayer the local depth enters the gravity-free matrix
          // linearly (k z = 2e4 at k = 5), which costs a few digits by cancellation
          EXPECT_LE(std::abs(kern[8 * t + i]), 1e-10 * scale[i])
              << "zs " << zs << " k " << k << " source " << t << " component " << i;
        }
    }
}

TEST(Tixkern, BuoyancyIsDroppedOnlyStrictlyAboveTheLimit) {
  const double k = 0.5;
  const double buoymax = 1.0e-6 * k;  // 1e-6 k == gfactor * buoymax exactly for gfactor 1
  EXPECT_FALSE(no_buoyancy(k, 1.0, buoymax));
  EXPECT_TRUE(no_buoyancy(std::nextafter(k, 1.0), 1.0, buoymax));
  EXPECT_TRUE(no_buoyancy(1.0e-12, 0.0, 5.0e-7));  // gfactor 0: never any buoyancy
}

// A fluid half-space (mu = 0) with the source and receiver at its surface makes every layered
// system singular: the P-SV layer inverse, the P-SV source system and the SH system each print
// their own line and add one warning; their components keep the zeros, so the reduced kernels
// are the negated reference values. The run goes on.
TEST(Tixkern, SingularSystemsWarnAndLeaveTheirComponents) {
  KernelCase st({{0.0, 1500.0, 0.0, 1000.0}}, 0.0, 0.0, cplx(0.0, 0.0), 1.0, 1);
  const cplx la_ref(3.0e10, 0.0), mu_ref(3.0e10, 0.0);
  rjumps(1.0, la_ref, mu_ref, st.jumps);
  Kern kern;
  tixkern(st.input(), *st.ws, st.diag, 1.0e-3, la_ref, mu_ref, kern);
  EXPECT_EQ(st.out.str(), std::string(" ") + msg::WARN_KOGMATIV + "\n " + msg::WARN_KOGPSV +
                              "\n " + msg::WARN_TIXSH + "\n");
  EXPECT_EQ(st.diag.nwarn, 3);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kern[8 * t + i], -st.ws->kernref[8 * t + i]);
    EXPECT_EQ(kern[8 * t + 6], cplx(0.0, 0.0));
    EXPECT_EQ(kern[8 * t + 7], cplx(0.0, 0.0));
  }
  EXPECT_NE(st.ws->kernref[0], cplx(0.0, 0.0));
}

// With buoyancy the layer matrix of a fluid layer (mu = 0) has an all-zero shear-stress row, so
// its inverse cannot be formed: every sublayer in such a layer warns once. That holds for the
// half-space too, whose inverse the propagation never uses, and where the receiver and source
// levels cut one model layer into sublayers that share their matrices.
TEST(Tixkern, EverySingularSublayerWarnsOnce) {
  // solid 0-2 km, fluid 2-6 km, fluid half-space; receiver at 3 km and source at 4 km cut the
  // fluid layer into three sublayers
  KernelCase st({{2000.0, 5000.0, 2900.0, 2600.0},
                 {4000.0, 1500.0, 0.0, 1000.0},
                 {0.0, 1500.0, 0.0, 1000.0}},
                3000.0, 4000.0, cplx(0.0, 0.0), 1.0, 1);
  ASSERT_EQ(st.sub.nsub, 5);
  ASSERT_FALSE(no_buoyancy(1.0e-4, st.gfactor, st.buoymax));
  st.run(1.0e-4);
  const std::string out = st.out.str();
  const std::string line = std::string(" ") + msg::WARN_KOGMATIV + "\n";
  int count = 0;
  for (std::size_t p = out.find(line); p != std::string::npos; p = out.find(line, p + 1)) ++count;
  EXPECT_EQ(count, 4) << out;
}

// A fluid reference medium makes the reference system singular: kogref warns with its own
// text and the layered kernels pass unreduced.
TEST(Tixkern, SingularReferenceLeavesTheKernelsUnreduced) {
  KernelCase st(kLayered, 1000.0, 3500.0, cplx(0.0, 0.0), 1.0, 1);
  const Kern reduced = st.run(2.0e-4);
  Kern layered;
  std::array<double, 32> size;
  for (int e = 0; e < 32; ++e) {
    layered[e] = reduced[e] + st.ws->kernref[e];
    size[e] = std::abs(reduced[e]) + std::abs(st.ws->kernref[e]);
  }
  const int before = st.diag.nwarn;
  st.out.str("");
  Kern kern;
  tixkern(st.input(), *st.ws, st.diag, 2.0e-4, st.la_ref(), cplx(0.0, 0.0), kern);
  EXPECT_EQ(st.out.str(), std::string(" ") + msg::WARN_KOGREF + "\n");
  EXPECT_EQ(st.diag.nwarn, before + 1);
  for (int e = 0; e < 32; ++e) {
    EXPECT_EQ(st.ws->kernref[e], cplx(0.0, 0.0));
    EXPECT_LE(std::abs(kern[e] - layered[e]), 1e-15 * size[e]) << e;
  }
}

TEST(Koghask, WrongOrderPrintsTheErrorAndLeavesTheMatrix) {
  std::ostringstream out;
  Diagnostics diag;
  diag.out = &out;
  cplx h[4] = {7.0, 7.0, 7.0, 7.0};
  koghask(h, 3, 1.0e-3, 100.0, cplx(3.0e10, 0.0), diag);
  EXPECT_EQ(out.str(), std::string(" ") + msg::ERR_KOGHASK_ORDER + "\n");
  EXPECT_EQ(diag.nwarn, 0);
  for (const cplx& v : h) EXPECT_EQ(v, cplx(7.0, 0.0));
  // order 2 with zero thickness is the identity
  koghask(h, 2, 1.0e-3, 0.0, cplx(3.0e10, 0.0), diag);
  EXPECT_EQ(h[0], cplx(1.0, 0.0));
  EXPECT_EQ(h[1], cplx(0.0, 0.0));
  EXPECT_EQ(h[2], cplx(0.0, 0.0));
  EXPECT_EQ(h[3], cplx(1.0, 0.0));
}

}  // namespace
}  // namespace tirax
