#include "wavenumber/jumps.hpp"

namespace tirax {

namespace {

// The jump normalisation divides by 2 pi with its last digit truncated, not rounded
// (TWO_PI_JUMP_TRUNCATED); this value is kept so that the tables reproduce exactly.

// Fills one pair of jump arrays (8 quantities x 4 source types, [8*t + i]).
void fill_jumps(double kscale, cplx la, cplx mu, std::array<cplx, 8 * NSRC>& j0,
                std::array<cplx, 8 * NSRC>& j1) {
  j0.fill(cplx(0.0, 0.0));
  j1.fill(cplx(0.0, 0.0));
  const double f = kscale / TWO_PI_JUMP_TRUNCATED;
  const cplx kappa = la + (2.0 / 3.0) * mu;
  const cplx m = la + 2.0 * mu;
  constexpr int U = 0, TAU = 3, V = 2, W = 4, T = 5;
  // explosion (M11 = M22 = M33 = kappa): jump of U and of the k-part of tau
  j0[8 * EXPLOSION + U] = -f * kappa / m;
  j1[8 * EXPLOSION + TAU] = 2.0 * mu * j0[8 * EXPLOSION + U];
  // strike-slip (M12 = M21 = mu): k-parts of the P-SV and SH shear stresses
  j1[8 * STRIKE_SLIP + TAU] = f * mu;
  j1[8 * STRIKE_SLIP + T] = -f * mu;
  // dip-slip (M13 = M31 = mu): horizontal P-SV and SH displacements
  j0[8 * DIP_SLIP + V] = cplx(-f, 0.0);
  j0[8 * DIP_SLIP + W] = cplx(-f, 0.0);
  // clvd (M33 = mu, M11 = M22 = -M33/2)
  j0[8 * CLVD + U] = -f * mu / m;
  j1[8 * CLVD + TAU] = f * mu * (3.0 - 4.0 * mu / m) / 2.0;
}

}  // namespace

void sjumps(const LayerModel&, const Sublayers& sub, const Moduli& mod, double kscale, Jumps& j) {
  const int l = sub.lsub[sub.lsrc];
  fill_jumps(kscale, mod.la_c[l], mod.mu_c[l], j.sjump0, j.sjump1);
}

void rjumps(double kscale, cplx la, cplx mu, Jumps& j) {
  fill_jumps(kscale, la, mu, j.rjump0, j.rjump1);
}

}  // namespace tirax
