// The wavenumber integration with the layered-model kernels: limits of a homogeneous
// half-space and physical identities of a layered one.
#include "wavenumber/tixwvint.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "kernels/layer_fixture.hpp"
#include "kernels/tixkern.hpp"
#include "model/rheology.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/wvint_core.hpp"
#include "wv_fixture.hpp"

namespace tirax {
namespace {

using testing::LayerSpec;
using testing_wv::Fields;
using testing_wv::Stencil;
using testing_wv::WvSetup;

struct Run {
  double zrec, zs;
  std::vector<double> r;
  double rsmooth = -1;  // < 0: the driver's rule 0.1*sqrt(dz^2 + r^2); else this for every r
  double dk_fraction = 0.125;  // dk as a fraction of the driver's initial step
};

// A context as the spectral driver prepares it: smoothing lengths and weights per distance,
// a wavenumber step and a test interval derived from the centre distance.
struct Prepared {
  std::unique_ptr<WvSetup> s = std::make_unique<WvSetup>();
  double dk = 0;
  int nk = 0;
};

Prepared prepare(const std::vector<LayerSpec>& layers, const Run& run, double gfactor = 0.0) {
  Prepared p;
  WvSetup& s = *p.s;
  s.model = testing::make_model(layers);
  s.sub = testing::make_sublayers(s.model, run.zrec, run.zs);
  s.par.gfactor = gfactor;
  s.par.buoymax = testing::buoymax_of(s.model);
  s.par.surfwater = 1;
  s.geo.zrec = run.zrec;
  s.geo.zs = run.zs;
  s.distances(run.r);
  const double dz = run.zrec - run.zs;
  const double rsmin = run.r.size() > 1 ? (run.r[1] - run.r[0]) / 2 : 0.0;
  for (int ir = 0; ir < s.par.nr; ++ir) {
    const double r = run.r[ir];
    s.geo.rsmooth[ir] =
        run.rsmooth >= 0 ? run.rsmooth : std::max(rsmin, 0.1 * std::sqrt(dz * dz + r * r));
    s.geo.rweight[ir] = dz * dz + std::pow(r + s.geo.rsmooth[ir], 2);
  }
  const double rc = (run.r.front() + run.r.back()) / 2 + s.geo.rsmooth[0];
  p.dk = run.dk_fraction * (M_PI / 10) / std::sqrt(dz * dz + rc * rc);
  p.nk = static_cast<int>(4 * M_PI / rc / p.dk);
  return p;
}

// Largest modulus over distances and the given components of one source type.
double group_max(const GreenBuffer& g, int slot, int t, std::initializer_list<int> comps) {
  double m = 0;
  for (int ir = 0; ir < g.nr; ++ir)
    for (int c : comps) m = std::max(m, std::abs(g.at(slot, ir, c, t)));
  return m;
}

const std::vector<LayerSpec> HOMOGENEOUS = {{0.0, 6000.0, 3464.0, 2700.0}};
const std::vector<LayerSpec> MAXWELL = {{0.0, 6000.0, 3464.0, 2700.0, 0.0, 1e18, 1.0}};
const std::vector<LayerSpec> LAYERED = {{3000.0, 5000.0, 2900.0, 2600.0},
                                        {12000.0, 6200.0, 3580.0, 2800.0},
                                        {0.0, 7800.0, 4500.0, 3300.0}};

const std::initializer_list<int> DISPLACEMENTS = {UZ, UR, UT};
const std::initializer_list<int> STRESSES = {SZZ, SRR, STT, SZR, SRT, STZ};

// In a homogeneous elastic half-space the layered kernels equal the reference kernels, so the
// mechanical components vanish up to the cancellation error of the kernels. (The potential
// kernels are not reduced: geoid, gravity and the geoid part of the tilts remain.)
TEST(Tixwvint, HomogeneousElasticHalfSpaceCancels) {
  const std::vector<double> r = {0.0, 2000.0, 5000.0, 10000.0, 20000.0};
  for (const double zrec : {0.0, 4000.0, 14000.0}) {
    SCOPED_TRACE(zrec);
    Prepared p = prepare(HOMOGENEOUS, {zrec, 10000.0, r});
    auto ctx = p.s->ctx();
    tixwvint(ctx, RunMode::coseismic, 1, 0, 4, cplx(0.0, 0.0), p.nk, 100000, p.dk, 0.01);
    // Scale: the elastic half-space response itself, which the kernels subtracted.
    WvSetup ref;
    ref.model = p.s->model;
    ref.sub = p.s->sub;
    ref.geo = p.s->geo;
    ref.distances(r);
    auto rctx = ref.ctx();
    halfspace_pass(rctx, 1, 0, 4, p.s->model.la[0], p.s->model.mu[0], 1.0);
    for (int t = 0; t < NSRC; ++t) {
      const double ds = group_max(ref.grn, 1, t, DISPLACEMENTS);
      const double ss = group_max(ref.grn, 1, t, STRESSES);
      EXPECT_LE(group_max(p.s->grn, 1, t, DISPLACEMENTS), 1e-4 * ds) << t;
      EXPECT_LE(group_max(p.s->grn, 1, t, STRESSES), 1e-4 * ss) << t;
      EXPECT_LE(group_max(p.s->grn, 1, t, {ROT}), 1e-4 * ds / 1000.0) << t;
    }
    EXPECT_EQ(p.s->diag.nwarn, 0);
  }
}

// Maxwell half-space at a complex frequency: the kernels still cancel, so the spectra are the
// closed-form response with the complex moduli minus the one with the elastic moduli.
TEST(Tixwvint, HomogeneousMaxwellHalfSpaceIsTheClosedFormDifference) {
  const std::vector<double> r = {0.0, 3000.0, 8000.0, 15000.0};
  const cplx s(2e-9, 5e-9);
  for (const double zrec : {0.0, 5000.0}) {
    SCOPED_TRACE(zrec);
    Prepared p = prepare(MAXWELL, {zrec, 9000.0, r});
    auto ctx = p.s->ctx();
    tixwvint(ctx, RunMode::transient, 7, 0, 3, s, p.nk, 100000, p.dk, 0.01);

    WvSetup ref;
    ref.model = p.s->model;
    ref.sub = p.s->sub;
    ref.geo = p.s->geo;
    ref.distances(r);
    Moduli mod;
    complex_moduli(ref.model, s, RunMode::transient, mod);
    ASSERT_GT(std::abs(mod.mu_c[0] - ref.model.mu[0]), 0.1 * ref.model.mu[0]);
    auto rctx = ref.ctx();
    halfspace_pass(rctx, 7, 0, 3, mod.la_c[0], mod.mu_c[0], 1.0);
    halfspace_pass(rctx, 7, 0, 3, ref.model.la[0], ref.model.mu[0], -1.0);
    // Where the two closed forms coincide (e.g. the dip-slip at the surface, whose potency
    // fixes the displacement whatever the moduli) the kernels' cancellation error remains,
    // measured on the elastic response itself.
    WvSetup el;
    el.model = p.s->model;
    el.sub = p.s->sub;
    el.geo = p.s->geo;
    el.distances(r);
    auto ectx = el.ctx();
    halfspace_pass(ectx, 7, 0, 3, ref.model.la[0], ref.model.mu[0], 1.0);
    for (int t = 0; t < NSRC; ++t)
      for (auto group : {DISPLACEMENTS, STRESSES}) {
        const double scale = group_max(ref.grn, 7, t, group) + group_max(el.grn, 7, t, group);
        for (int ir = 0; ir < 4; ++ir)
          for (int c : group) {
            // The free-surface rule makes the surface tractions exact zeros.
            const bool surface_traction = zrec == 0 && (c == SZZ || c == SZR || c == STZ);
            const cplx want = surface_traction ? cplx(0.0, 0.0) : ref.grn.at(7, ir, c, t);
            EXPECT_LE(std::abs(p.s->grn.at(7, ir, c, t) - want), 1e-4 * scale)
                << "t=" << t << " ir=" << ir << " c=" << c;
          }
      }
  }
}

// The add-back is skipped exactly when it would cancel: coseismic runs and elastic receiver
// layers. Compared with the bare integration (same kernels, sums and conversion).
TEST(Tixwvint, AddBackOnlyForViscoelasticRunsAtViscoelasticReceivers) {
  std::vector<LayerSpec> layers = LAYERED;
  layers[1].etm = 1e18;  // viscous middle layer; top layer and half-space elastic
  struct Case {
    double zrec;
    RunMode mode;
    bool added;
  };
  const Case cases[] = {{1000.0, RunMode::transient, false},
                        {5000.0, RunMode::coseismic, false},
                        {5000.0, RunMode::transient, true}};
  const cplx s(1e-9, 2e-9);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zrec=" << c.zrec << " mode=" << static_cast<int>(c.mode));
    Prepared p = prepare(layers, {c.zrec, 9000.0, {0.0, 4000.0, 9000.0}});
    auto ctx = p.s->ctx();
    tixwvint(ctx, c.mode, 2, 0, 2, s, p.nk, 100000, p.dk, 0.01);
    WvintWorkspace& ws = *p.s->ws;
    const int l = p.s->sub.lsub[p.s->sub.lrec];
    const cplx la = ws.mod.la_c[l], mu = ws.mod.mu_c[l];
    const KernelInput in{p.s->model, p.s->sub, ws.mod, ws.jumps, 0.0, p.s->par.buoymax, 1};
    wvint_integrate(ctx, ws, 0, 2, p.nk, 100000, p.dk, 0.01, [&](double k, Kern& kern) {
      tixkern(in, ws.kws, p.s->diag, k, la, mu, kern);
    });
    wvint_store(ctx, ws, 3, 0, 2, la, mu);
    double dmax = 0;
    for (int t = 0; t < NSRC; ++t)
      for (int cc = 0; cc < NCOMP; ++cc)
        for (int ir = 0; ir < 3; ++ir)
          dmax = std::max(dmax, std::abs(p.s->grn.at(2, ir, cc, t) - p.s->grn.at(3, ir, cc, t)));
    if (c.added) {
      EXPECT_GT(dmax, 0.0);
    } else {
      EXPECT_EQ(dmax, 0.0);
    }
  }
}

// Fields of a layered elastic model by the full integration, on a stencil in r and z. All
// runs use the same wavenumber samples (no early stop) and the same taper, so the identities
// hold sample by sample up to the difference formulas.
Stencil layered_stencil(const std::vector<LayerSpec>& layers, double r, double zrec, double zs,
                        double hr, double hz, double a = -1, double dk = 0, double kmax = 0) {
  Stencil st;
  st.r = r;
  st.hr = hr;
  st.hz = hz;
  st.five = true;
  const std::vector<double> rs = {r - 2 * hr, r - hr, r, r + hr, r + 2 * hr};
  if (a < 0) a = 0.1 * std::sqrt((zrec - zs) * (zrec - zs) + r * r);
  if (kmax == 0) kmax = 40.0 / a;
  auto run = [&](double z) {
    Prepared p = prepare(layers, {z, zs, rs, a, 0.125});
    if (dk > 0) p.dk = dk;
    // Enough samples for the taper to end the integrand; accuracy 0 never stops early.
    const int nmax = static_cast<int>(kmax / p.dk) + 1;
    auto ctx = p.s->ctx();
    tixwvint(ctx, RunMode::coseismic, 0, 0, 4, cplx(0.0, 0.0), p.nk, nmax, p.dk, 0.0);
    std::array<Fields, 5> f;
    for (int i = 0; i < 5; ++i) f[i] = testing_wv::fields_at(p.s->grn, 0, i);
    return f;
  };
  const auto c = run(zrec);
  st.rm2 = c[0];
  st.rm = c[1];
  st.c = c[2];
  st.rp = c[3];
  st.rp2 = c[4];
  st.zm = run(zrec - hz)[2];
  st.zp = run(zrec + hz)[2];
  return st;
}

TEST(Tixwvint, LayeredFieldObeysHookeTiltAndRotationIdentities) {
  struct Case {
    double r, zrec, zs;
    int layer;
  };
  // Receivers in the top layer above the source and in the second layer below it.
  const Case cases[] = {{4000.0, 1500.0, 8000.0, 0}, {9000.0, 11000.0, 8000.0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r=" << c.r << " zrec=" << c.zrec);
    const LayerModel m = testing::make_model(LAYERED);
    const Stencil st = layered_stencil(LAYERED, c.r, c.zrec, c.zs, 60.0, 2.0);
    testing_wv::expect_field_identities(st, m.la[c.layer], m.mu[c.layer], 2e-3);
  }
}

TEST(Tixwvint, SurfaceTractionsVanish) {
  // Exactly at the surface by the free-surface rule; just below it by the physics.
  for (const double zrec : {0.0, 0.5}) {
    Prepared p = prepare(LAYERED, {zrec, 6000.0, {0.0, 3000.0, 7000.0}});
    auto ctx = p.s->ctx();
    tixwvint(ctx, RunMode::coseismic, 1, 0, 2, cplx(0.0, 0.0), p.nk, 100000, p.dk, 1e-4);
    for (int t = 0; t < NSRC; ++t) {
      const double ss = group_max(p.s->grn, 1, t, {SRR, STT, SRT});
      for (int c : {SZZ, SZR, STZ}) {
        if (zrec == 0.0) {
          for (int ir = 0; ir < 3; ++ir) EXPECT_EQ(p.s->grn.at(1, ir, c, t), cplx(0.0, 0.0));
        } else {
          EXPECT_LE(group_max(p.s->grn, 1, t, {c}), 2e-3 * ss) << "t=" << t << " c=" << c;
        }
      }
    }
  }
}

TEST(Tixwvint, AxisValuesContinueOffAxisValues) {
  // r = 0 (strains from the axis sums) against the linear extrapolation from r = 20 m and
  // 40 m (much less than the taper length); the field scale is taken at 5 km.
  Prepared p = prepare(LAYERED, {2000.0, 7000.0, {0.0, 20.0, 40.0, 5000.0}, 800.0});
  auto ctx = p.s->ctx();
  tixwvint(ctx, RunMode::coseismic, 1, 0, 3, cplx(0.0, 0.0), p.nk, 100000, p.dk, 1e-5);
  for (int t = 0; t < NSRC; ++t) {
    const double ds = group_max(p.s->grn, 1, t, DISPLACEMENTS);
    const double ss = group_max(p.s->grn, 1, t, STRESSES);
    const double ts = group_max(p.s->grn, 1, t, {TR, TT, ROT});
    for (int c = 0; c < NCOMP; ++c) {
      const double scale = c <= UT ? ds : c <= STZ ? ss : c <= ROT ? ts : 0.0;
      if (scale == 0.0) continue;
      const cplx extrapolated = 2.0 * p.s->grn.at(1, 1, c, t) - p.s->grn.at(1, 2, c, t);
      EXPECT_LE(std::abs(p.s->grn.at(1, 0, c, t) - extrapolated), 2e-3 * scale)
          << "t=" << t << " c=" << c;
    }
  }
}

}  // namespace
}  // namespace tirax
