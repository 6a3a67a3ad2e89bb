#pragma once
// The large-wavenumber asymptote of the reduced kernels, removed from the wavenumber sums and
// added back in closed form (Method::subtract_asymptote).
//
// Once k is large against the inverse distance from the source and the receiver to every other
// interface, a reduced kernel is the field of the source layer alone: exp(-k z) times a series
// in 1/k, z = |zrec - zs|. With z small that product hardly decays: at the source depth the
// gravity, potential and stress kernels tend to constants or fall like 1/k (the potential of
// the source's mass, the jump of the stresses across the source level), and above a source
// 0.5 km deep the kernels decay only over some 36/z. The integration then runs until the taper
// ends it. Written as
//   y(k) = exp(-k z) (d k + c0 + c1/k + c2 (1 - exp(-k b))/k^2) + remainder,
// (d k: the gravity kernels, k times the potential; the factor 1 - exp(-k b), b = 16/k1, keeps
// the c2 term finite at small k) every Hankel sum becomes the sum of the remainder, which decays
// like exp(-k z)/k^3 or faster, plus the exact transforms of the asymptotic terms:
//   L(nu, mu) = int_0^inf exp(-k z) k^mu J_nu(k r) dk,  mu = 0..3,
// closed forms of Lipschitz-Hankel type (with u = (R - z)/r = r/(R + z), R = sqrt(r^2 + z^2)):
//   L(nu, 0) = u^nu / R,
//   L(nu, 1) = u^nu (nu R + z) / R^3,
//   L(nu, 2) = u^nu N / R^5,  N = (nu^2 - 1) R^2 + 3 nu z R + 3 z^2,
//   L(nu, 3) = u^nu (nu N R + 5 N z - R^2 dN/dz) / R^7,
// and L(-1, mu) = -L(1, mu); for the c2 term with the weights k and k^2 the differences
// G(nu, e) = int exp(-k z) (1 - exp(-k b)) k^(e-1) J_nu(k r) dk: for e = 1 L(nu, 0) at z minus
// L(nu, 0) at z + b, for e = 0 (u^nu - ub^nu)/nu (ub the u of z + b), and for nu = 0
// log((z + b + Rb)/(z + R)). At z = 0 these are the limits of the Gaussian-tapered integrals as
// the taper length goes to zero (1/r, nu/r^2, (nu^2 - 1)/r^3, nu (nu^2 - 4)/r^4). On the axis
// r = 0 only nu = 0
// remains: mu!/z^(mu+1); at the source point itself (cdc3d0_on_source) the integrals diverge and
// the tapered ones, int k^mu exp(-(a k)^2/2) dk, are added, so that the value there is the
// tapered one as without the subtraction (for the c2 term by quadrature).
//
// The identity holds whatever d, c0, c1 and c2 are; their quality only decides how fast the
// remainder decays. They are fitted per kernel entry to y exp(k z) at k1, 2 k1, 4 k1 and 8 k1 by
// d k + c0 + c1/k + c2/k^2.
#include <array>
#include <cmath>

#include "common/context.hpp"
#include "common/types.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

struct KernelAsymptote {
  bool on = false;
  double z = 0;  // |zrec - zs| [m]
  double b = 0;  // regularisation length of the c2 term [m]
  std::array<cplx, 32> d{}, c0{}, c1{}, c2{};

  // The asymptote of every kernel entry at k, subtracted from kern.
  void subtract(double k, Kern& kern) const {
    const double e = std::exp(-k * z);
    const double ek = e / k;
    const double ekk = -std::expm1(-k * b) * ek / k;
    for (int i = 0; i < 32; ++i) kern[i] -= (e * k) * d[i] + e * c0[i] + ek * c1[i] + ekk * c2[i];
  }
};

// Lowest of the four fitting wavenumbers: past 12/delta, delta the shortest extra path
// length through an interface that lies not between the source and the receiver (the surface
// or a change of model layer), and past 8 kwork (kwork: the wavenumbers that carry the field),
// but not past 1.5/z, quantized to powers of 2^(1/4). Returns 0 where no fit is useful
// (12/delta > 1.5/z: the kernels decay by themselves before the interfaces fade).
double asymptote_k1(const Sublayers& sub, double zrec, double zs, double kwork);

// d, c0, c1, c2 from the kernels y[j] at 2^j k1, j = 0..3.
void fit_asymptote(double k1, const Kern (&y)[4], KernelAsymptote& a);

// Sets the Hankel sums of ws (and the axis sums when the first distance is 0) for the distances
// ir1..ir2 to the closed-form transforms of the asymptote; the integration then adds the
// remainder.
void asymptote_sums(const SpectralContext& ctx, const KernelAsymptote& a, int ir1, int ir2,
                    bool axis);

// The closed forms L[nu + 1][mu] (nu = -1..3, mu = 0..3) at distance r; on the source point
// (cdc3d0_on_source) the integrals under the Gaussian taper of length a.
void asymptote_transforms(double r, double z, double a, double (&L)[5][4]);

// G[nu + 1][e] of the c2 term (above); on the source point the integrals under the taper.
void asymptote_c2_transforms(double r, double z, double b, double a, double (&G)[5][2]);

}  // namespace tirax
