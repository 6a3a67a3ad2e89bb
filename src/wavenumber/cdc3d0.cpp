/*
 * Evaluates the half-space solution by superposing a real source and its mirror image across the
 * free surface, for up to four source mechanisms at once. The medium factors and dip functions are
 * computed once per call, while one geometry record is filled twice, first for the real source and
 * then for the image. Each group function turns that record into twelve values, three
 * displacements followed by their x, y and z derivatives. The source-point test has to come before
 * the first geometry, which divides by the distance. Only the medium factors and potencies are
 * complex, and the geometry stays real.
 */
#include "wavenumber/cdc3d0.hpp"

#include <cmath>

#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {

namespace {

constexpr double DIP_COS_SMALL = 1e-6;      // |cos(dip)| below this: a vertical plane exactly
// Serves both as the fill value and as the exact comparison that lets a group skip a mechanism
// with zero potency.
const cplx ZERO(0.0, 0.0);

// The five medium factors of alpha (complex for viscoelastic moduli).
struct Medium {
  // Group A weights its terms with m1 and m2, group B with m3, and group C with m4 and m5.
  cplx m1, m2, m3, m4, m5;
};

// Dip functions (real): sin, cos, sin^2, cos^2, sin cos, sin 2dip, cos 2dip. These and the
// geometry group below keep the names of the published point-source formulas, and each group
// function starts by naming the ones it uses, so that its lines read like the paper's.
struct Dip {
  double sd, cd, ss, cc, sc, s2, c2;
};

// Geometry of one point relative to one (real or image) source, x, y horizontal and d the
// vertical offset; all real.
struct Geometry {
  double x, y, d, p, q, s, t, xy, x2, y2, d2, R2, R, R3, R5, A3, A5, B3, C3, Q, Qx, Hy, Hz, Vy,
      Vz, Wy, Wz;
};

using Pots = std::array<cplx, 4>;

// alpha must not be zero, because m3 divides by it. With la = mu, alpha = 2/3 gives m1 = 1/6, m2 =
// 1/3, m3 = 1/2, m4 = 1/3 and m5 = 2/3. With mu = 0, alpha is 1 and m1, m3 and m4 vanish.
Medium medium(cplx alpha) {
  Medium me;
  me.m1 = (1.0 - alpha) / 2.0;
  me.m2 = alpha / 2.0;
  me.m3 = (1.0 - alpha) / alpha;
  me.m4 = 1.0 - alpha;
  me.m5 = alpha;
  return me;
}

Dip dip_functions(double dip) {
  Dip dp;
  const double delta = dip * (TWO_PI_DOUBLE / 360.0);
  dp.sd = std::sin(delta);
  dp.cd = std::cos(delta);
  // The cosine of a rounded 90 degrees is tiny but not zero, so planes within about 6e-5 degrees
  // of vertical are snapped. The sine becomes exactly 1 or -1 with its sign kept, which makes sc
  // and s2 exactly 0 and c2 exactly -1, and the terms they multiply drop out.
  if (std::fabs(dp.cd) < DIP_COS_SMALL) {
    dp.cd = 0.0;
    if (dp.sd > 0.0) dp.sd = 1.0;
    if (dp.sd < 0.0) dp.sd = -1.0;
  }
  dp.ss = dp.sd * dp.sd;
  dp.cc = dp.cd * dp.cd;
  dp.sc = dp.sd * dp.cd;
  dp.s2 = 2.0 * dp.sc;
  dp.c2 = dp.cc - dp.ss;
  return dp;
}

// Fills the geometry group of a point that is not the source point (R > 0).
void geometry(const Dip& dp, double x, double y, double d, Geometry& g) {
  // This is the same rule as the source-point test in cdc3d0, so once that test has passed at
  // least one coordinate survives here and R cannot be zero. With a different limit in either
  // place, a point could pass the test and still divide by zero below.
  if (cdc3d0_negligible(x)) x = 0.0;
  if (cdc3d0_negligible(y)) y = 0.0;
  if (cdc3d0_negligible(d)) d = 0.0;
  const double sd = dp.sd, cd = dp.cd;
  g.x = x;
  g.y = y;
  g.d = d;
  g.p = y * cd + d * sd;
  g.q = y * sd - d * cd;
  // Expanded, s = y sin 2dip - d cos 2dip and t = y cos 2dip + d sin 2dip, which are the
  // y-derivative of p q and its derivative against d with the sign reversed. For sd = 0.6, cd =
  // 0.8, y = 1 and d = 2: p = 2, q = -1, s = 0.4 and t = 2.2.
  g.s = g.p * sd + g.q * cd;
  g.t = g.p * cd - g.q * sd;
  g.xy = x * y;
  g.x2 = x * x;
  g.y2 = y * y;
  g.d2 = d * d;
  g.R2 = g.x2 + g.y2 + g.d2;
  g.R = std::sqrt(g.R2);
  g.R3 = g.R * g.R2;
  g.R5 = g.R3 * g.R2;
  // These factors come from differentiation: A3/R3 is the x-derivative of x/R3, A5/R5 that of
  // x/R5, and B3 and C3 do for y and d what A3 does for x. A3 + B3 + C3 = 0; for x = 3, y = 0, d =
  // 4 they are -0.08, 1 and -0.92.
  g.A3 = 1 - 3 * g.x2 / g.R2;
  g.A5 = 1 - 5 * g.x2 / g.R2;
  g.B3 = 1 - 3 * g.y2 / g.R2;
  g.C3 = 1 - 3 * g.d2 / g.R2;
  g.Q = 3 * g.q / g.R5;
  // The x-derivative of Q is -Qx, since q does not depend on x.
  g.Qx = 5 * g.Q * x / g.R2;
  // Divided by R5, Hy and Hz are the y- and z-derivatives of q/R5, and Vy and Vz those of p q/R5.
  // Wy and Wz, times q/R5, are those of q^2/R5, whose square brings in the second sd or cd. The
  // z-derivatives assume that d falls as z rises, as it does for the image source.
  g.Hy = sd - 5 * y * g.q / g.R2;
  g.Hz = cd + 5 * d * g.q / g.R2;
  g.Vy = g.s - 5 * y * g.p * g.q / g.R2;
  g.Vz = g.t + 5 * d * g.p * g.q / g.R2;
  g.Wy = g.Hy + sd;
  g.Wz = g.Hz + cd;
}

// A group: the full-space part, for the real source (d = depth + z) and its image
// (d = depth - z). Entries 10-12 are z-derivatives in the image geometry.
void group_a(const Medium& me, const Dip& dp, const Geometry& g, const Pots& pot, Vec12& u) {
  // The names of the published formulas: the geometry group of the point and the dip
  // functions.
  const double x = g.x, y = g.y, d = g.d, p = g.p, q = g.q, s = g.s, t = g.t, xy = g.xy,
               x2 = g.x2, R3 = g.R3, R5 = g.R5, A3 = g.A3, A5 = g.A5, B3 = g.B3, C3 = g.C3,
               Q = g.Q, Qx = g.Qx, Hy = g.Hy, Hz = g.Hz, Vy = g.Vy, Vz = g.Vz, Wy = g.Wy,
               Wz = g.Wz;
  const double sd = dp.sd, cd = dp.cd, s2 = dp.s2, c2 = dp.c2;
  // The groups accumulate with +=, and cdc3d0 reuses one array for both calls of this function, so
  // without the reset the real source would leak into the image part.
  u.fill(ZERO);
  if (pot[0] != ZERO) {
    const cplx f = pot[0] / TWO_PI_DOUBLE;
    // Entries i + 3, i + 6 and i + 9 are the x-, y- and z-derivatives of entry i, so a change to
    // one displacement term needs three matching changes. The m1 part q/R3 here, for example,
    // gives -x Q in u[3], sd/R3 - y Q in u[6] and cd/R3 + d Q in u[9].
    u[0] += f * (me.m1 * (q/R3) + me.m2 * (x2*Q));
    u[1] += f * (me.m1 * (x/R3*sd) + me.m2 * (xy*Q));
    u[2] += f * (me.m1 * (-x/R3*cd) + me.m2 * (x*d*Q));
    u[3] += f * (me.m1 * (-x*Q) + me.m2 * (x*Q*(1 + A5)));
    u[4] += f * (me.m1 * (A3/R3*sd) + me.m2 * (y*Q*A5));
    u[5] += f * (me.m1 * (-A3/R3*cd) + me.m2 * (d*Q*A5));
    u[6] += f * (me.m1 * (sd/R3 - y*Q) + me.m2 * (3*x2/R5*Hy));
    u[7] += f * (me.m1 * (-3*x/R5*y*sd) + me.m2 * (3*x/R5*(y*Hy + q)));
    u[8] += f * (me.m1 * (3*x/R5*y*cd) + me.m2 * (3*x/R5*d*Hy));
    u[9] += f * (me.m1 * (cd/R3 + d*Q) + me.m2 * (3*x2/R5*Hz));
    u[10] += f * (me.m1 * (3*x/R5*d*sd) + me.m2 * (3*x/R5*y*Hz));
    u[11] += f * (me.m1 * (-3*x/R5*d*cd) + me.m2 * (3*x/R5*(d*Hz - q)));
  }
  // The m1 part of ux is zero for this mechanism, so its three derivatives in u[3], u[6] and u[9]
  // have no m1 part either.
  if (pot[1] != ZERO) {
    const cplx f = pot[1] / TWO_PI_DOUBLE;
    u[0] += f * (me.m1 * (0.0) + me.m2 * (x*p*Q));
    u[1] += f * (me.m1 * (s/R3) + me.m2 * (y*p*Q));
    u[2] += f * (me.m1 * (-t/R3) + me.m2 * (d*p*Q));
    u[3] += f * (me.m1 * (0.0) + me.m2 * (p*Q*A5));
    u[4] += f * (me.m1 * (-3*x*s/R5) + me.m2 * (-y*p*Qx));
    u[5] += f * (me.m1 * (3*x*t/R5) + me.m2 * (-d*p*Qx));
    u[6] += f * (me.m1 * (0.0) + me.m2 * (3*x/R5*Vy));
    u[7] += f * (me.m1 * (s2/R3 - 3*y*s/R5) + me.m2 * (3*y/R5*Vy + p*Q));
    u[8] += f * (me.m1 * (-(c2/R3 - 3*y*t/R5)) + me.m2 * (3*d/R5*Vy));
    u[9] += f * (me.m1 * (0.0) + me.m2 * (3*x/R5*Vz));
    u[10] += f * (me.m1 * (c2/R3 + 3*d*s/R5) + me.m2 * (3*y/R5*Vz));
    u[11] += f * (me.m1 * (s2/R3 - 3*d*t/R5) + me.m2 * (3*d/R5*Vz - p*Q));
  }
  // The m2 terms contain q Q = 3 q^2/R5, which is why their y- and z-derivatives use Wy and Wz
  // where the blocks above use Hy, Hz, Vy and Vz.
  if (pot[2] != ZERO) {
    const cplx f = pot[2] / TWO_PI_DOUBLE;
    u[0] += f * (me.m1 * (x/R3) + me.m2 * (-x*q*Q));
    u[1] += f * (me.m1 * (t/R3) + me.m2 * (-y*q*Q));
    u[2] += f * (me.m1 * (s/R3) + me.m2 * (-d*q*Q));
    u[3] += f * (me.m1 * (A3/R3) + me.m2 * (-q*Q*A5));
    u[4] += f * (me.m1 * (-3*x*t/R5) + me.m2 * (y*q*Qx));
    u[5] += f * (me.m1 * (-3*x*s/R5) + me.m2 * (d*q*Qx));
    u[6] += f * (me.m1 * (-3*xy/R5) + me.m2 * (-x*Q*Wy));
    u[7] += f * (me.m1 * (c2/R3 - 3*y*t/R5) + me.m2 * (-(y*Wy + q)*Q));
    u[8] += f * (me.m1 * (s2/R3 - 3*y*s/R5) + me.m2 * (-d*Q*Wy));
    u[9] += f * (me.m1 * (3*x*d/R5) + me.m2 * (-x*Q*Wz));
    u[10] += f * (me.m1 * (-(s2/R3 - 3*d*t/R5)) + me.m2 * (-y*Q*Wz));
    u[11] += f * (me.m1 * (c2/R3 + 3*d*s/R5) + me.m2 * (-(d*Wz - q)*Q));
  }
  // Inflation has no preferred plane, so neither the dip functions nor m2 contribute. The
  // z-derivatives have the opposite sign to the x- and y-derivatives of the same form, because d
  // falls as z rises: -d/R3 becomes +C3/R3 in u[11].
  if (pot[3] != ZERO) {
    const cplx f = pot[3] / TWO_PI_DOUBLE;
    u[0] += f * (me.m1 * (-x/R3) + me.m2 * (0.0));
    u[1] += f * (me.m1 * (-y/R3) + me.m2 * (0.0));
    u[2] += f * (me.m1 * (-d/R3) + me.m2 * (0.0));
    u[3] += f * (me.m1 * (-A3/R3) + me.m2 * (0.0));
    u[4] += f * (me.m1 * (3*xy/R5) + me.m2 * (0.0));
    u[5] += f * (me.m1 * (3*x*d/R5) + me.m2 * (0.0));
    u[6] += f * (me.m1 * (3*xy/R5) + me.m2 * (0.0));
    u[7] += f * (me.m1 * (-B3/R3) + me.m2 * (0.0));
    u[8] += f * (me.m1 * (3*y*d/R5) + me.m2 * (0.0));
    u[9] += f * (me.m1 * (-3*x*d/R5) + me.m2 * (0.0));
    u[10] += f * (me.m1 * (-3*y*d/R5) + me.m2 * (0.0));
    u[11] += f * (me.m1 * (C3/R3) + me.m2 * (0.0));
  }
}

// B group: first image part; needs the observation coordinate z itself.
void group_b(const Medium& me, const Dip& dp, const Geometry& g, double z, const Pots& pot,
             Vec12& u) {
  // The names of the published formulas: the geometry group of the point and the dip
  // functions.
  const double x = g.x, y = g.y, d = g.d, p = g.p, q = g.q, xy = g.xy, x2 = g.x2, y2 = g.y2,
               d2 = g.d2, R2 = g.R2, R = g.R, R3 = g.R3, R5 = g.R5, A3 = g.A3, A5 = g.A5,
               B3 = g.B3, C3 = g.C3, Q = g.Q, Qx = g.Qx, Hy = g.Hy, Hz = g.Hz, Vy = g.Vy,
               Vz = g.Vz, Wy = g.Wy, Wz = g.Wz;
  const double sd = dp.sd, ss = dp.ss, sc = dp.sc;
  // With the image offset d = depth - z this sum is the source depth again. It is therefore a
  // constant in the z-derivatives below, although d and z both vary.
  const double c = d + z;
  // The divisors below need R + d > 0. The image offset is never negative for depth >= 0 and z <=
  // 0, which guarantees this. The real source's offset can be negative, and straight above that
  // source R + d would be zero.
  const double Rd = R + d;
  // The h factors are successive derivatives of terms in 1/(R + d); the x-derivative of h12, for
  // instance, is -x h33.
  const double h12 = 1 / (R * Rd * Rd);
  const double h32 = h12 * (2 * R + d) / R2;
  const double h33 = h12 * (3 * R + d) / (R2 * Rd);
  const double h53 = h12 * (8 * R2 + 9 * R * d + 3 * d2) / (R2 * R2 * Rd);
  const double h54 = h12 * (5 * R2 + 4 * R * d + d2) / R3 * h12;
  // I1 to I5 are the displacement terms of the m3 part. The J and K values are their derivatives:
  // J1 and J2 are those of I1 in x and y, J3 is that of I3 in x, and K1 is that of I4 in x. I3,
  // J3, J4 and K3 are obtained by subtraction from a simpler term, so they depend on the order of
  // these lines.
  const double I1 = y * (h12 - x2 * h33);
  const double I2 = x * (h12 - y2 * h33);
  const double I3 = x / R3 - I2;
  const double I4 = -xy * h32;
  const double I5 = 1 / (R * Rd) - x2 * h32;
  const double J1 = -3 * xy * (h33 - x2 * h54);
  const double J2 = 1 / R3 - 3 * h12 + 3 * x2 * y2 * h54;
  const double J3 = A3 / R3 - J2;
  const double J4 = -3 * xy / R5 - J1;
  const double K1 = -y * (h32 - x2 * h53);
  const double K2 = -x * (h32 - y2 * h53);
  const double K3 = -3 * x * d / R5 - K2;
  u.fill(ZERO);
  // In each line of this group the first part does not depend on the medium, and the m3 part
  // disappears when alpha is 1.
  if (pot[0] != ZERO) {
    const cplx f = pot[0] / TWO_PI_DOUBLE;
    u[0] += f * (cplx(-x2*Q) + me.m3 * (-I1*sd));
    u[1] += f * (cplx(-xy*Q) + me.m3 * (-I2*sd));
    u[2] += f * (cplx(-c*x*Q) + me.m3 * (-I4*sd));
    u[3] += f * (cplx(-x*Q*(1 + A5)) + me.m3 * (-J1*sd));
    u[4] += f * (cplx(-y*Q*A5) + me.m3 * (-J2*sd));
    u[5] += f * (cplx(-c*Q*A5) + me.m3 * (-K1*sd));
    u[6] += f * (cplx(-3*x2/R5*Hy) + me.m3 * (-J2*sd));
    u[7] += f * (cplx(-3*xy/R5*Hy - x*Q) + me.m3 * (-J4*sd));
    u[8] += f * (cplx(-3*c*x/R5*Hy) + me.m3 * (-K2*sd));
    u[9] += f * (cplx(-3*x2/R5*Hz) + me.m3 * (K1*sd));
    u[10] += f * (cplx(-3*xy/R5*Hz) + me.m3 * (K2*sd));
    u[11] += f * (cplx(-3*x/R5*c*Hz) + me.m3 * (3*x/R5*y*sd));
  }
  // The m3 part scales with sc, so it vanishes for horizontal and vertical planes and only the
  // medium-independent part remains.
  if (pot[1] != ZERO) {
    const cplx f = pot[1] / TWO_PI_DOUBLE;
    u[0] += f * (cplx(-x*p*Q) + me.m3 * (I3*sc));
    u[1] += f * (cplx(-y*p*Q) + me.m3 * (I1*sc));
    u[2] += f * (cplx(-c*p*Q) + me.m3 * (I5*sc));
    u[3] += f * (cplx(-p*Q*A5) + me.m3 * (J3*sc));
    u[4] += f * (cplx(y*p*Qx) + me.m3 * (J1*sc));
    u[5] += f * (cplx(c*p*Qx) + me.m3 * (K3*sc));
    u[6] += f * (cplx(-3*x/R5*Vy) + me.m3 * (J1*sc));
    u[7] += f * (cplx(-3*y/R5*Vy - p*Q) + me.m3 * (J2*sc));
    u[8] += f * (cplx(-3*c/R5*Vy) + me.m3 * (K1*sc));
    u[9] += f * (cplx(-3*x/R5*Vz) + me.m3 * (-K3*sc));
    u[10] += f * (cplx(-3*y/R5*Vz) + me.m3 * (-K1*sc));
    u[11] += f * (cplx(-3*c/R5*Vz) + me.m3 * (A3/R3*sc));
  }
  // The m3 parts are those of the block above with sc replaced by -ss, entry by entry, so the two
  // blocks must be changed together.
  if (pot[2] != ZERO) {
    const cplx f = pot[2] / TWO_PI_DOUBLE;
    u[0] += f * (cplx(x*q*Q) + me.m3 * (-I3*ss));
    u[1] += f * (cplx(y*q*Q) + me.m3 * (-I1*ss));
    u[2] += f * (cplx(c*q*Q) + me.m3 * (-I5*ss));
    u[3] += f * (cplx(q*Q*A5) + me.m3 * (-J3*ss));
    u[4] += f * (cplx(-y*q*Qx) + me.m3 * (-J1*ss));
    u[5] += f * (cplx(-c*q*Qx) + me.m3 * (-K3*ss));
    u[6] += f * (cplx(x*Q*Wy) + me.m3 * (-J1*ss));
    u[7] += f * (cplx(Q*(y*Wy + q)) + me.m3 * (-J2*ss));
    u[8] += f * (cplx(c*Q*Wy) + me.m3 * (-K1*ss));
    u[9] += f * (cplx(x*Q*Wz) + me.m3 * (K3*ss));
    u[10] += f * (cplx(y*Q*Wz) + me.m3 * (K1*ss));
    u[11] += f * (cplx(c*Q*Wz) + me.m3 * (-A3/R3*ss));
  }
  // Only the m3 part exists here, and it equals the m1 part of group A's inflation block with the
  // sign reversed.
  if (pot[3] != ZERO) {
    const cplx f = pot[3] / TWO_PI_DOUBLE;
    u[0] += f * (cplx(0.0) + me.m3 * (x/R3));
    u[1] += f * (cplx(0.0) + me.m3 * (y/R3));
    u[2] += f * (cplx(0.0) + me.m3 * (d/R3));
    u[3] += f * (cplx(0.0) + me.m3 * (A3/R3));
    u[4] += f * (cplx(0.0) + me.m3 * (-3*xy/R5));
    u[5] += f * (cplx(0.0) + me.m3 * (-3*x*d/R5));
    u[6] += f * (cplx(0.0) + me.m3 * (-3*xy/R5));
    u[7] += f * (cplx(0.0) + me.m3 * (B3/R3));
    u[8] += f * (cplx(0.0) + me.m3 * (-3*y*d/R5));
    u[9] += f * (cplx(0.0) + me.m3 * (3*x*d/R5));
    u[10] += f * (cplx(0.0) + me.m3 * (3*y*d/R5));
    u[11] += f * (cplx(0.0) + me.m3 * (-C3/R3));
  }
}

// C group: second image part, multiplied by z by the caller.
void group_c(const Medium& me, const Dip& dp, const Geometry& g, double z, const Pots& pot,
             Vec12& u) {
  // The names of the published formulas: the geometry group of the point and the dip
  // functions.
  const double x = g.x, y = g.y, d = g.d, p = g.p, q = g.q, s = g.s, t = g.t, xy = g.xy,
               x2 = g.x2, y2 = g.y2, d2 = g.d2, R2 = g.R2, R3 = g.R3, R5 = g.R5, A3 = g.A3,
               A5 = g.A5, C3 = g.C3, Q = g.Q, Qx = g.Qx;
  const double sd = dp.sd, cd = dp.cd, ss = dp.ss, sc = dp.sc, s2 = dp.s2, c2 = dp.c2;
  // As in group B, this is the source depth and does not vary with z.
  const double c = d + z;
  const double q2 = q * q;
  const double R7 = R5 * R2;
  // Differentiating terms in 1/R5 yields 1/R7, and the factors with 7 play the role there that A5
  // and its relatives play one order lower.
  const double A7 = 1 - 7 * x2 / R2;
  const double B5 = 1 - 5 * y2 / R2;
  const double B7 = 1 - 7 * y2 / R2;
  const double C5 = 1 - 5 * d2 / R2;
  const double C7 = 1 - 7 * d2 / R2;
  const double D7 = 2 - 7 * q2 / R2;
  const double Q5 = 5 * q / R2;
  const double Q7 = 7 * q / R2;
  const double D5 = 5 * d / R2;
  u.fill(ZERO);
  // In every block of this group u[6] repeats u[4], because the y-derivative of the first
  // component equals the x-derivative of the second. An edit to one has to be made in the other.
  if (pot[0] != ZERO) {
    const cplx f = pot[0] / TWO_PI_DOUBLE;
    u[0] += f * (me.m4 * (-A3/R3*cd) + me.m5 * (c*Q*A5));
    u[1] += f * (me.m4 * (3*x/R5*y*cd) + me.m5 * (3*x/R5*c*(sd - y*Q5)));
    u[2] += f * (me.m4 * (-3*x/R5*y*sd) + me.m5 * (3*x/R5*c*(cd + d*Q5)));
    u[3] += f * (me.m4 * (3*x/R5*(2 + A5)*cd) + me.m5 * (-c*Qx*(2 + A7)));
    u[4] += f * (me.m4 * (3/R5*y*A5*cd) + me.m5 * (3/R5*c*(A5*sd - y*Q5*A7)));
    u[5] += f * (me.m4 * (-3/R5*y*A5*sd) + me.m5 * (3/R5*c*(A5*cd + d*Q5*A7)));
    u[6] += f * (me.m4 * (3/R5*y*A5*cd) + me.m5 * (3/R5*c*(A5*sd - y*Q5*A7)));
    u[7] += f * (me.m4 * (3*x/R5*B5*cd) + me.m5 * (-3*x/R5*5*c/R2*(2*y*sd + q*B7)));
    u[8] += f * (me.m4 * (-3*x/R5*B5*sd) + me.m5 * (3*x/R5*5*c/R2*(d*B7*sd - y*C7*cd)));
    u[9] += f * (me.m4 * (-3/R5*d*A5*cd) + me.m5 * (3/R5*c*(A5*cd + d*Q5*A7)));
    u[10] += f * (me.m4 * (15*x/R7*y*d*cd) + me.m5 * (15*x/R7*c*(d*B7*sd - y*C7*cd)));
    u[11] += f * (me.m4 * (-15*x/R7*y*d*sd) + me.m5 * (15*x/R7*c*(2*d*cd - q*C7)));
  }
  if (pot[1] != ZERO) {
    const cplx f = pot[1] / TWO_PI_DOUBLE;
    u[0] += f * (me.m4 * (3*x*t/R5) + me.m5 * (-c*p*Qx));
    u[1] += f * (me.m4 * (-1/R3*(c2 - 3*y*t/R2)) + me.m5 * (3*c/R5*(s - y*p*Q5)));
    u[2] += f * (me.m4 * (-A3/R3*sc) + me.m5 * (3*c/R5*(t + d*p*Q5)));
    u[3] += f * (me.m4 * (3*t/R5*A5) + me.m5 * (-5*c*p*Q/R2*A7));
    u[4] += f * (me.m4 * (3*x/R5*(c2 - 5*y*t/R2)) + me.m5 * (-3*x/R5*5*c/R2*(s - y*p*Q7)));
    u[5] += f * (me.m4 * (3*x/R5*(2 + A5)*sc) + me.m5 * (-3*x/R5*5*c/R2*(t + d*p*Q7)));
    u[6] += f * (me.m4 * (3*x/R5*(c2 - 5*y*t/R2)) + me.m5 * (-3*x/R5*5*c/R2*(s - y*p*Q7)));
    u[7] += f * (me.m4 * (3/R5*(2*y*c2 + t*B5)) + me.m5 * (3/R5*c*(s2 - 10*y*s/R2 - p*Q5*B7)));
    u[8] += f * (me.m4 * (3/R5*y*A5*sc) + me.m5 * (-3/R5*c*((3 + A5)*c2 + y*p*D5*Q7)));
    u[9] += f * (me.m4 * (-3*x/R5*(s2 - t*D5)) + me.m5 * (-3*x/R5*5*c/R2*(t + d*p*Q7)));
    u[10] += f * (me.m4 * (-3/R5*(d*B5*c2 + y*C5*s2)) + me.m5 * (-3/R5*c*((3 + A5)*c2 + y*p*D5*Q7)));
    u[11] += f * (me.m4 * (-3/R5*d*A5*sc) + me.m5 * (-3/R5*c*(s2 - 10*d*t/R2 + p*Q5*C7)));
  }
  // Here z also appears explicitly in the m5 terms, so the z-derivatives carry additional pieces.
  // The -z in u[0], for example, gives the -1 - z D5 in u[9].
  if (pot[2] != ZERO) {
    const cplx f = pot[2] / TWO_PI_DOUBLE;
    u[0] += f * (me.m4 * (-3*x/R5*s) + me.m5 * (3*x/R5*(c*q*Q5 - z)));
    u[1] += f * (me.m4 * (1/R3*(s2 - 3*y*s/R2)) + me.m5 * (3/R5*(c*(t - y + y*q*Q5) - y*z)));
    u[2] += f * (me.m4 * (-1/R3*(1 - A3*ss)) + me.m5 * (-3/R5*(c*(s - d + d*q*Q5) - d*z)));
    u[3] += f * (me.m4 * (-3*s/R5*A5) + me.m5 * (c*Q*Q5*A7 - 3*z/R5*A5));
    u[4] += f * (me.m4 * (-3*x/R5*(s2 - 5*y*s/R2)) + me.m5 * (-3*x/R5*5/R2*(c*(t - y + y*q*Q7) - y*z)));
    u[5] += f * (me.m4 * (3*x/R5*(1 - (2 + A5)*ss)) + me.m5 * (3*x/R5*5/R2*(c*(s - d + d*q*Q7) - d*z)));
    u[6] += f * (me.m4 * (-3*x/R5*(s2 - 5*y*s/R2)) + me.m5 * (-3*x/R5*5/R2*(c*(t - y + y*q*Q7) - y*z)));
    u[7] += f * (me.m4 * (-3/R5*(2*y*s2 + s*B5)) + me.m5 * (-3/R5*(c*(2*ss + 10*y*(t - y)/R2 - q*Q5*B7) + z*B5)));
    u[8] += f * (me.m4 * (3/R5*y*(1 - A5*ss)) + me.m5 * (3/R5*(c*(3 + A5)*s2 - y*D5*(c*D7 + z))));
    u[9] += f * (me.m4 * (-3*x/R5*(c2 + s*D5)) + me.m5 * (3*x/R5*(5*c/R2*(s - d + d*q*Q7) - 1 - z*D5)));
    u[10] += f * (me.m4 * (3/R5*(d*B5*s2 - y*C5*c2)) + me.m5 * (3/R5*(c*((3 + A5)*s2 - y*D5*D7) - y*(1 + z*D5))));
    u[11] += f * (me.m4 * (-3/R5*d*(1 - A5*ss)) + me.m5 * (-3/R5*(c*(c2 + 10*d*(s - d)/R2 - q*Q5*C7) + z*(1 + C5))));
  }
  // Only m4 contributes, so this block vanishes for alpha = 1.
  if (pot[3] != ZERO) {
    const cplx f = pot[3] / TWO_PI_DOUBLE;
    u[0] += f * (me.m4 * (3*x*d/R5) + me.m5 * (0.0));
    u[1] += f * (me.m4 * (3*y*d/R5) + me.m5 * (0.0));
    u[2] += f * (me.m4 * (C3/R3) + me.m5 * (0.0));
    u[3] += f * (me.m4 * (3*d/R5*A5) + me.m5 * (0.0));
    u[4] += f * (me.m4 * (-15*xy*d/R7) + me.m5 * (0.0));
    u[5] += f * (me.m4 * (-3*x/R5*C5) + me.m5 * (0.0));
    u[6] += f * (me.m4 * (-15*xy*d/R7) + me.m5 * (0.0));
    u[7] += f * (me.m4 * (3*d/R5*B5) + me.m5 * (0.0));
    u[8] += f * (me.m4 * (-3*y/R5*C5) + me.m5 * (0.0));
    u[9] += f * (me.m4 * (-3*x/R5*C5) + me.m5 * (0.0));
    u[10] += f * (me.m4 * (-3*y/R5*C5) + me.m5 * (0.0));
    u[11] += f * (me.m4 * (3*d/R5*(2 + C5)) + me.m5 * (0.0));
  }
}

}  // namespace

// depth must be zero or positive; it is not tested here, and both the image distance and the
// divisors of group B rely on it. The four mechanisms add linearly, so one call with several
// potencies equals the sum of separate calls.
int cdc3d0(cplx alpha, double x, double y, double z, double depth, double dip, cplx pot1,
           cplx pot2, cplx pot3, cplx pot4, Vec12& u) {
  if (z > 0.0) throw TiraxError(msg::ERR_CDC3D0_Z);
  const Medium me = medium(alpha);
  const Dip dp = dip_functions(dip);
  const Pots pot = {pot1, pot2, pot3, pot4};
  Geometry g;
  Vec12 a, b, c;

  // On the source point (every coordinate below the closeness limit) there is no value.
  if (cdc3d0_on_source(x, y, z, depth)) {
    // The outputs are zeroed so that a caller that ignores the return value still reads defined
    // numbers.
    u.fill(ZERO);
    return 1;
  }

  // Real source at depth + z: its z-derivatives have the opposite sign relative to the
  // displacements (the A group is written for the image geometry).
  geometry(dp, x, y, depth + z, g);
  group_a(me, dp, g, pot, a);
  // The real source's values must be taken over now, because the image pass overwrites both g and
  // a.
  for (int i = 0; i < 9; ++i) u[i] = -a[i];
  for (int i = 9; i < 12; ++i) u[i] = a[i];

  // Image source at depth - z: |depth - z| >= |depth + z| for z <= 0 and depth >= 0, so it is
  // never closer than the real source.
  geometry(dp, x, y, depth - z, g);
  group_a(me, dp, g, pot, a);
  group_b(me, dp, g, z, pot, b);
  group_c(me, dp, g, z, pot, c);
  // C is scaled by z here, and its undifferentiated displacements are added to the z-derivatives
  // afterwards. At the surface, z = 0, both sources have the same offset: the A parts cancel in
  // entries 0 to 8, leaving B alone, while entries 9 to 11 hold twice the A part plus B and the C
  // displacements.
  for (int i = 0; i < 12; ++i) u[i] = u[i] + a[i] + b[i] + z * c[i];
  // Product rule on z*C for the z-derivatives.
  for (int i = 9; i < 12; ++i) u[i] = u[i] + c[i - 9];
  return 0;
}

}  // namespace tirax
