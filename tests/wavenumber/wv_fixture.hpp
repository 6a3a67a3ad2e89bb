#pragma once
// Test scaffolding for the wavenumber integration: a complete context built by hand, and the
// identities that any displacement/stress/tilt field of a homogeneous layer must satisfy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "common/context.hpp"
#include "common/state.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax::testing_wv {

inline const BesselTable& bessel_table() {
  static const BesselTable tab = [] {
    BesselTable t;
    bessel_tables(t);
    return t;
  }();
  return tab;
}

struct WvSetup {
  RunParams par;
  LayerModel model;
  Sublayers sub;
  DepthGeometry geo;
  std::unique_ptr<WvintWorkspace> ws = std::make_unique<WvintWorkspace>();
  GreenBuffer grn;
  std::ostringstream console;
  Diagnostics diag;

  WvSetup() { diag.out = &console; }
  SpectralContext ctx() { return {par, DEFAULT_METHOD, model, sub, geo, bessel_table(), *ws, grn, diag}; }
  void distances(const std::vector<double>& r) {
    par.nr = static_cast<int>(r.size());
    std::copy(r.begin(), r.end(), par.r.begin());
    grn.allocate(par.nr);
  }
};

// Components of all four source types at one distance: [t][c].
using Fields = std::array<std::array<cplx, NCOMP>, NSRC>;

inline Fields fields_at(const GreenBuffer& g, int slot, int ir) {
  Fields f;
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c) f[t][c] = g.at(slot, ir, c, t);
  return f;
}

// Fields at (r, z), at r -+ hr, z -+ hz (z positive down) and, for the fourth-order radial
// difference, at r -+ 2 hr.
struct Stencil {
  Fields c, rm, rp, zm, zp, rm2, rp2;
  double r, hr, hz;
  bool five = false;
};

inline double norm_max(std::initializer_list<cplx> v) {
  double m = 0;
  for (const cplx& x : v) m = std::max(m, std::abs(x));
  return m;
}

// Hooke's law, strain-displacement relations, rotation and tilt by central differences.
// For source type t with azimuthal order m and sign c, the stored amplitudes obey
// d/dtheta (Ur, Uz) -> -m c (Ur, Uz) and d/dtheta Ut -> m c Ur (the convention of the sums).
// Tilts include the geoid tilt: Tr = -dUr/dz + dGd/dr, Tt = -dUt/dz - m c Gd / r.
inline void expect_field_identities(const Stencil& s, cplx la, cplx mu, double tol) {
  for (int t = 0; t < NSRC; ++t) {
    SCOPED_TRACE(::testing::Message() << "source type " << t << " r=" << s.r);
    const double mc = SRCORDER[t] * SRCSIGN[t];
    const auto& f = s.c[t];
    auto dr = [&](int c) {
      if (s.five)
        return (-s.rp2[t][c] + 8.0 * s.rp[t][c] - 8.0 * s.rm[t][c] + s.rm2[t][c]) / (12 * s.hr);
      return (s.rp[t][c] - s.rm[t][c]) / (2 * s.hr);
    };
    auto dz = [&](int c) { return (s.zp[t][c] - s.zm[t][c]) / (2 * s.hz); };
    const double r = s.r;
    const cplx ett = (f[UR] + mc * f[UT]) / r;
    const cplx div = dr(UR) + ett + dz(UZ);
    const double sscale = norm_max({f[SZZ], f[SRR], f[STT], f[SZR], f[SRT], f[STZ],
                                    la * div, 2.0 * mu * dr(UR), 2.0 * mu * ett});
    auto near = [&](cplx got, cplx want, double scale, const char* what) {
      EXPECT_LE(std::abs(got - want), tol * scale) << what << " got " << got << " want " << want;
    };
    near(f[SZZ], la * div + 2.0 * mu * dz(UZ), sscale, "Szz");
    near(f[SRR], la * div + 2.0 * mu * dr(UR), sscale, "Srr");
    near(f[STT], la * div + 2.0 * mu * ett, sscale, "Stt");
    near(f[SZR], mu * (dr(UZ) + dz(UR)), sscale, "Szr");
    near(f[SRT], mu * (dr(UT) - (mc * f[UR] + f[UT]) / r), sscale, "Srt");
    near(f[STZ], mu * (dz(UT) - mc * f[UZ] / r), sscale, "Stz");
    const double gscale = norm_max({f[TR], f[TT], f[ROT], dz(UR), dz(UT), dr(UT), dr(UZ),
                                    f[UR] / r, f[UT] / r, dr(GD)});
    near(f[TR], -dz(UR) + dr(GD), gscale, "Tr");
    near(f[TT], -dz(UT) - mc * f[GD] / r, gscale, "Tt");
    near(f[ROT], 0.5 * (dr(UT) + (f[UT] + mc * f[UR]) / r), gscale, "Rot");
  }
}

}  // namespace tirax::testing_wv
