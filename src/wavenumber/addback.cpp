#include "wavenumber/addback.hpp"

#include "common/error.hpp"
#include "common/messages.hpp"
#include "wavenumber/cdc3d0.hpp"

namespace tirax {

namespace {

constexpr double RSQ2 = 0.7071067811865475;  // 1/sqrt(2)

// Names of the entries returned by cdc3d0 (x, y horizontal, z upward).
enum : int { UX = 0, UY, UZC, UXX, UYX, UZX, UXY, UYY, UZY, UXZ, UYZ, UZZ };

void check(int iret) {
  if (iret != 0) throw TiraxError(msg::ERR_CDC3D0_RETURN);
}

}  // namespace

// One pass: the half-space with moduli la, mu added with sign g (+1 or -1 in the potencies).
// The system's z axis points down, so vertical displacements and every derivative with
// respect to z (or of uz) change sign relative to cdc3d0's upward axis; the system's azimuth
// +theta is cdc3d0's -theta.
void halfspace_pass(SpectralContext& ctx, int slot, int ir1, int ir2, cplx la, cplx mu, double g) {
  const cplx alpha = (la + mu) / (la + 2.0 * mu);
  const cplx kappa = la + (2.0 / 3.0) * mu;
  const double zobs = -ctx.geo.zrec;
  const double zs = ctx.geo.zs;
  const cplx two_mu = 2.0 * mu;
  const cplx zero(0.0, 0.0);
  GreenBuffer& grn = ctx.grn;
  Vec12 u;

  // Isotropic sources (explosion, clvd): observation point at (r, 0), dip 0.
  auto add_isotropic = [&](int t, int ir, const Vec12& v) {
    const cplx div = v[UXX] + v[UYY] + v[UZZ];
    grn.at(slot, ir, UZ, t) += -v[UZC];
    grn.at(slot, ir, UR, t) += v[UX];
    grn.at(slot, ir, SZZ, t) += two_mu * v[UZZ] + la * div;
    grn.at(slot, ir, SRR, t) += two_mu * v[UXX] + la * div;
    grn.at(slot, ir, STT, t) += two_mu * v[UYY] + la * div;
    grn.at(slot, ir, SZR, t) += -mu * (v[UXZ] + v[UZX]);
    grn.at(slot, ir, TR, t) += v[UXZ];
  };
  // Second call of the double couples: observation point at (r, 0), the components of the
  // sin/cos pattern that vanish at the first azimuth.
  auto add_second = [&](int t, int ir, const Vec12& v) {
    grn.at(slot, ir, UT, t) += -v[UY];
    grn.at(slot, ir, SRT, t) += -mu * (v[UXY] + v[UYX]);
    grn.at(slot, ir, STZ, t) += mu * (v[UZY] + v[UYZ]);
    grn.at(slot, ir, TT, t) += -v[UYZ];
    grn.at(slot, ir, ROT, t) += (v[UXY] - v[UYX]) / 2.0;
  };

  // explosion: inflation potency kappa/mu
  const cplx pot_ep = g * kappa / mu;
  for (int ir = ir1; ir <= ir2; ++ir) {
    check(cdc3d0(alpha, ctx.par.r[ir], 0.0, zobs, zs, 0.0, zero, zero, zero, pot_ep, u));
    add_isotropic(EXPLOSION, ir, u);
  }

  // strike-slip: first call at azimuth -45 degrees (cdc3d0 coordinates), second at 0
  const cplx gc(g, 0.0);
  for (int ir = ir1; ir <= ir2; ++ir) {
    const double r = ctx.par.r[ir];
    check(cdc3d0(alpha, r * RSQ2, -r * RSQ2, zobs, zs, 90.0, gc, zero, zero, zero, u));
    const int t = STRIKE_SLIP;
    const cplx div = u[UXX] + u[UYY] + u[UZZ];
    // Horizontal strains along the tangential and radial directions of that azimuth.
    const double q = RSQ2 * RSQ2;
    const cplx ett = (1.0 - q) * (u[UXX] + u[UYY]) + q * (u[UXY] + u[UYX]);
    const cplx err = (u[UXX] + u[UYY]) - ett;
    grn.at(slot, ir, UZ, t) += -u[UZC];
    grn.at(slot, ir, UR, t) += (u[UX] - u[UY]) * RSQ2;
    grn.at(slot, ir, SZZ, t) += two_mu * u[UZZ] + la * div;
    grn.at(slot, ir, SRR, t) += two_mu * err + la * div;
    grn.at(slot, ir, STT, t) += two_mu * ett + la * div;
    grn.at(slot, ir, SZR, t) += mu * ((u[UYZ] + u[UZY]) - (u[UXZ] + u[UZX])) * RSQ2;
    grn.at(slot, ir, TR, t) += (u[UXZ] - u[UYZ]) * RSQ2;
    check(cdc3d0(alpha, r, 0.0, zobs, zs, 90.0, gc, zero, zero, zero, u));
    add_second(t, ir, u);
  }

  // dip-slip: first call at (0, r), second at (r, 0)
  for (int ir = ir1; ir <= ir2; ++ir) {
    const double r = ctx.par.r[ir];
    check(cdc3d0(alpha, 0.0, r, zobs, zs, 90.0, zero, gc, zero, zero, u));
    const int t = DIP_SLIP;
    const cplx div = u[UXX] + u[UYY] + u[UZZ];
    grn.at(slot, ir, UZ, t) += -u[UZC];
    grn.at(slot, ir, UR, t) += u[UY];
    grn.at(slot, ir, SZZ, t) += two_mu * u[UZZ] + la * div;
    grn.at(slot, ir, SRR, t) += two_mu * u[UYY] + la * div;
    grn.at(slot, ir, STT, t) += two_mu * u[UXX] + la * div;
    grn.at(slot, ir, SZR, t) += -mu * (u[UZY] + u[UYZ]);
    grn.at(slot, ir, TR, t) += u[UYZ];
    check(cdc3d0(alpha, r, 0.0, zobs, zs, 90.0, zero, gc, zero, zero, u));
    add_second(t, ir, u);
  }

  // clvd: tensile potency 3/4 on a horizontal plane plus an isotropic part
  const cplx pot3 = (3.0 / 4.0) * gc;
  const cplx pot4 = g * (-1.0 / 2.0 - (3.0 / 4.0) * la / mu);
  for (int ir = ir1; ir <= ir2; ++ir) {
    check(cdc3d0(alpha, ctx.par.r[ir], 0.0, zobs, zs, 0.0, zero, zero, pot3, pot4, u));
    add_isotropic(CLVD, ir, u);
  }
}

// The observation points of halfspace_pass for the distance r: (r, 0) for the explosion, the
// clvd and the second call of the double couples, (r, -r)/sqrt(2) for the first strike-slip
// call and (0, r) for the first dip-slip call; the depth coordinate is -zrec throughout.
bool halfspace_singular(double r, double zrec, double zs) {
  const double z = -zrec;
  return cdc3d0_on_source(r, 0.0, z, zs) || cdc3d0_on_source(r * RSQ2, -r * RSQ2, z, zs) ||
         cdc3d0_on_source(0.0, r, z, zs);
}

void halfspace_addback(SpectralContext& ctx, const Moduli& mod, int slot, int ir1, int ir2) {
  const int l = ctx.sub.lsub[ctx.sub.lrec];
  halfspace_pass(ctx, slot, ir1, ir2, mod.la_c[l], mod.mu_c[l], 1.0);
  halfspace_pass(ctx, slot, ir1, ir2, cplx(ctx.model.la[l], 0.0), cplx(ctx.model.mu[l], 0.0), -1.0);
}

}  // namespace tirax
