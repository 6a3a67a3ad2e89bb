// Half-space add-back: the mapping of the closed-form solution onto the 14 components.
#include "wavenumber/addback.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "wv_fixture.hpp"

namespace tirax {
namespace {

using testing_wv::Fields;
using testing_wv::WvSetup;
using testing_wv::Stencil;

// One homogeneous half-space layer; the receiver sublayer lies in it.
void half_space(WvSetup& s, double la, double mu, double zrec, double zs) {
  s.model.nlay = 1;
  s.model.la[0] = la;
  s.model.mu[0] = mu;
  s.model.rho[0] = 2700;
  s.model.elastic[0] = false;
  s.sub.nsub = 3;
  s.sub.lsub = {0, 0, 0};
  s.sub.lrec = zrec == 0 ? 0 : 1;
  s.geo.zrec = zrec;
  s.geo.zs = zs;
}

// Fields of one pass at (r, zrec) and neighbours.
Stencil pass_stencil(cplx la, cplx mu, double r, double zrec, double zs) {
  Stencil st;
  st.r = r;
  st.hr = 1e-3 * r;
  st.hz = 1e-3 * std::fabs(zrec - zs);
  auto run = [&](double z, Fields& fm, Fields& fc, Fields& fp) {
    WvSetup s;
    half_space(s, la.real(), mu.real(), z, zs);
    s.distances({r - st.hr, r, r + st.hr});
    auto ctx = s.ctx();
    halfspace_pass(ctx, 1, 0, 2, la, mu, 1.0);
    fm = testing_wv::fields_at(s.grn, 1, 0);
    fc = testing_wv::fields_at(s.grn, 1, 1);
    fp = testing_wv::fields_at(s.grn, 1, 2);
  };
  Fields unused;
  run(zrec, st.rm, st.c, st.rp);
  run(zrec - st.hz, unused, st.zm, unused);
  run(zrec + st.hz, unused, st.zp, unused);
  return st;
}

TEST(HalfspaceAddback, EachPassIsAnElasticFieldInTheSystemsAxes) {
  struct Case {
    cplx la, mu;
    double r, zrec, zs;
  };
  const Case cases[] = {
      {cplx(3e10, 0), cplx(3e10, 0), 4000.0, 1000.0, 6000.0},       // receiver above source
      {cplx(3e10, 0), cplx(2e10, 0), 1500.0, 9000.0, 5000.0},       // receiver below source
      {cplx(3.4e10, -2e9), cplx(2.2e10, 3e9), 7000.0, 2000.0, 3000.0},  // complex moduli
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r=" << c.r << " zrec=" << c.zrec << " zs=" << c.zs);
    testing_wv::expect_field_identities(pass_stencil(c.la, c.mu, c.r, c.zrec, c.zs), c.la, c.mu,
                                        1e-5);
  }
}

TEST(HalfspaceAddback, SurfaceTractionsVanishAndExplosionLifts) {
  WvSetup s;
  half_space(s, 3e10, 3e10, 0.0, 5000.0);
  s.distances({0.0, 2000.0, 8000.0});
  auto ctx = s.ctx();
  halfspace_pass(ctx, 0, 0, 2, cplx(3e10, 1e9), cplx(3e10, -4e9), 1.0);
  for (int t = 0; t < NSRC; ++t) {
    double scale = 0;  // stress scale of this source over the profile
    for (int ir = 0; ir < 3; ++ir)
      for (int c : {SRR, STT, SRT}) scale = std::max(scale, std::abs(s.grn.at(0, ir, c, t)));
    for (int ir = 0; ir < 3; ++ir)
      for (int c : {SZZ, SZR, STZ})
        EXPECT_LT(std::abs(s.grn.at(0, ir, c, t)), 1e-10 * scale) << ir << " " << t << " " << c;
  }
  // A buried explosion moves the surface up (Uz is positive down) and outward.
  EXPECT_LT(s.grn.at(0, 1, UZ, EXPLOSION).real(), 0.0);
  EXPECT_GT(s.grn.at(0, 1, UR, EXPLOSION).real(), 0.0);
  EXPECT_EQ(s.grn.at(0, 0, UR, EXPLOSION), cplx(0.0, 0.0));
}

TEST(HalfspaceAddback, ElasticModuliCancelAndComplexOnesDoNot) {
  WvSetup s;
  half_space(s, 3e10, 2.5e10, 3000.0, 8000.0);
  s.distances({0.0, 1000.0, 20000.0});
  Moduli mod;
  mod.la_c[0] = cplx(3e10, 0.0);
  mod.mu_c[0] = cplx(2.5e10, 0.0);
  auto ctx = s.ctx();
  halfspace_addback(ctx, mod, 3, 0, 2);
  for (const cplx& v : s.grn.data) EXPECT_EQ(v, cplx(0.0, 0.0));
  mod.mu_c[0] = cplx(2.0e10, 1e9);
  mod.la_c[0] = 3e10 + (2.0 / 3.0) * (2.5e10 - mod.mu_c[0]);
  halfspace_addback(ctx, mod, 3, 0, 2);
  // Only slot 3 of distances 0..2 is written.
  EXPECT_NE(s.grn.at(3, 1, UZ, EXPLOSION), cplx(0.0, 0.0));
  EXPECT_EQ(s.grn.at(2, 1, UZ, EXPLOSION), cplx(0.0, 0.0));
  EXPECT_EQ(s.grn.at(4, 1, UZ, EXPLOSION), cplx(0.0, 0.0));
}

TEST(HalfspaceAddback, FatalConditionsCarryTheirMessages) {
  Moduli mod;
  mod.la_c[0] = cplx(3e10, 0.0);
  mod.mu_c[0] = cplx(2.0e10, 1e9);
  {
    // On the axis at another depth than the source: regular.
    WvSetup s;
    half_space(s, 3e10, 3e10, 2000.0, 5000.0);
    s.distances({0.0, 100.0});
    auto ctx = s.ctx();
    EXPECT_NO_THROW(halfspace_addback(ctx, mod, 1, 0, 1));
  }
  auto message_of = [&](double zrec, double zs) -> std::string {
    WvSetup s;
    half_space(s, 3e10, 3e10, zrec, zs);
    s.distances({0.0, 100.0});
    auto ctx = s.ctx();
    try {
      halfspace_addback(ctx, mod, 1, 0, 1);
    } catch (const TiraxError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(message_of(5000.0, 5000.0), msg::ERR_CDC3D0_RETURN);
  EXPECT_EQ(message_of(-10.0, 5000.0), msg::ERR_CDC3D0_Z);
}

// The test made on the input before the run, halfspace_singular, predicts exactly which
// geometries stop the add-back: depths and distances on both sides of the 1e-6 m closeness
// limit (the strike-slip point at (r, -r)/sqrt(2) is the first to fall on the axis).
TEST(HalfspaceAddback, SingularGeometryIsPredictedBeforeTheRun) {
  Moduli mod;
  mod.la_c[0] = cplx(3e10, 0.0);
  mod.mu_c[0] = cplx(2.0e10, 1e9);
  const double zs = 4.0 / 3.0 * 1000.0;
  const double zrec_next = std::nextafter(zs, 0.0);  // 1333.3333333333333 against ...35
  struct Case {
    double r, zrec;
    bool singular;
  };
  const Case cases[] = {
      {0.0, zs, true},
      {0.0, zrec_next, true},
      {0.0, zs + 0.9e-6, true},
      {0.0, zs - 1.1e-6, false},
      {1.4e-6, zs, true},   // 1.4e-6 / sqrt(2) < 1e-6
      {1.5e-6, zs, false},
      {1.4e-6, zs + 2e-6, false},
      {1000.0, zs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r=" << c.r << " zrec=" << c.zrec);
    EXPECT_EQ(halfspace_singular(c.r, c.zrec, zs), c.singular);
    WvSetup s;
    half_space(s, 3e10, 3e10, c.zrec, zs);
    s.distances({c.r});
    auto ctx = s.ctx();
    bool thrown = false;
    try {
      halfspace_addback(ctx, mod, 1, 0, 0);
    } catch (const TiraxError& e) {
      thrown = std::string(e.what()) == msg::ERR_CDC3D0_RETURN;
    }
    EXPECT_EQ(thrown, c.singular);
  }
}

}  // namespace
}  // namespace tirax
