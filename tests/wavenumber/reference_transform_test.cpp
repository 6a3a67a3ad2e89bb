// The two halves of the method must describe the same homogeneous half-space: the Hankel
// transform of the reference kernels (wavenumber domain, subtracted from the layered kernels)
// and the closed-form point-source solution (space domain, added back). If a sign, an azimuthal
// convention or a component mapping differed between the two, every viscoelastic result would
// carry the difference. Here the reference kernels alone are integrated with a very short
// Gaussian taper and compared with the closed form, component by component.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kernels/kogref.hpp"
#include "kernels/layer_fixture.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/jumps.hpp"
#include "wavenumber/wvint_core.hpp"
#include "wv_fixture.hpp"

namespace tirax {
namespace {

struct Geometry {
  double zrec, zs;
};

void check_reference_transform(const Geometry& g, cplx la, cplx mu) {
  SCOPED_TRACE(::testing::Message() << "zrec " << g.zrec << " zs " << g.zs << " mu " << mu);
  const std::vector<double> r = {0.0, 1500.0, 4000.0, 9000.0, 20000.0};
  testing_wv::WvSetup s;
  s.model = testing::make_model({{0.0, 6000.0, 3464.0, 2700.0}});
  s.sub = testing::make_sublayers(s.model, g.zrec, g.zs);
  s.par.gfactor = 0.0;
  s.distances(r);
  s.geo.zrec = g.zrec;
  s.geo.zs = g.zs;
  const double dz = g.zrec - g.zs;
  for (int ir = 0; ir < s.par.nr; ++ir) {
    // A taper of 0.1 % of the source distance: its smoothing error is ~1e-5 relative.
    s.geo.rsmooth[ir] = 0.001 * std::sqrt(dz * dz + r[ir] * r[ir]);
    s.geo.rweight[ir] = dz * dz + std::pow(r[ir] + s.geo.rsmooth[ir], 2);
  }
  rjumps(1.0, la, mu, s.ws->jumps);
  auto ctx = s.ctx();
  const double dk = 0.02 * (M_PI / 10) / std::abs(dz);
  const int nk = 200;
  wvint_integrate(ctx, *s.ws, 0, s.par.nr - 1, nk, 400000, dk, 1e-7, [&](double k, Kern& kern) {
    kern.fill(0.0);
    kogref(s.sub, s.ws->jumps, s.diag, k, la, mu, kern);
  });
  wvint_store(ctx, *s.ws, 1, 0, s.par.nr - 1, la, mu);

  testing_wv::WvSetup c;
  c.model = s.model;
  c.sub = s.sub;
  c.geo = s.geo;
  c.distances(r);
  auto cctx = c.ctx();
  halfspace_pass(cctx, 1, 0, c.par.nr - 1, la, mu, 1.0);

  const int comps[] = {UZ, UR, UT, SZZ, SRR, STT, SZR, SRT, STZ, TR, TT, ROT};
  for (int t = 0; t < NSRC; ++t) {
    // One scale per group: the largest closed-form value of displacements, stresses, and
    // tilts with rotation, over all distances.
    double dscale = 0, sscale = 0, tscale = 0;
    for (int ir = 0; ir < c.par.nr; ++ir) {
      for (int k : {UZ, UR, UT}) dscale = std::max(dscale, std::abs(c.grn.at(1, ir, k, t)));
      for (int k : {SZZ, SRR, STT, SZR, SRT, STZ})
        sscale = std::max(sscale, std::abs(c.grn.at(1, ir, k, t)));
      for (int k : {TR, TT, ROT}) tscale = std::max(tscale, std::abs(c.grn.at(1, ir, k, t)));
    }
    for (int ir = 0; ir < c.par.nr; ++ir)
      for (int k : comps) {
        const double scale = k >= TR ? tscale : (k >= SZZ ? sscale : dscale);
        const cplx got = s.grn.at(1, ir, k, t), want = c.grn.at(1, ir, k, t);
        EXPECT_LE(std::abs(got - want), 2e-4 * scale)
            << "source " << t << " component " << k << " r " << r[ir] << " transform " << got
            << " closed form " << want;
      }
  }
  EXPECT_EQ(s.diag.nwarn, 0);
}

TEST(ReferenceTransform, EqualsClosedFormHalfSpace) {
  const double rho = 2700.0, vs = 3464.0, vp = 6000.0;
  const double mu = rho * vs * vs, la = rho * vp * vp - 2 * mu;
  for (const Geometry& g : {Geometry{0.0, 5000.0}, Geometry{2000.0, 7000.0},
                            Geometry{9000.0, 4000.0}}) {
    check_reference_transform(g, la, mu);
  }
  // Complex moduli as at a complex frequency of a Maxwell body: the same identity must hold
  // term by term in complex arithmetic.
  const cplx muc = mu * cplx(0.6, 0.25), lac = la + 2.0 / 3.0 * (mu - muc);
  check_reference_transform({2000.0, 7000.0}, lac, muc);
}

}  // namespace
}  // namespace tirax
