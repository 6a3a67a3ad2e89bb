#pragma once
// Layer fundamental matrices of the P-SV equations and their inverses.
//
// State vector y = (U, sigma, V, tau, Phi, Q): vertical displacement, normal stress, horizontal
// displacement, shear stress, gravitational potential and Q = dPhi/dz - 4 pi G rho U, depth z
// positive downward. In a homogeneous layer dy/dz = A y with
//   dU/dz     = sigma/M + (k la/M) V
//   dsigma/dz = b U - c V + k tau
//   dV/dz     = -k U + tau/mu
//   dtau/dz   = -c U - (k la/M) sigma + (4 k^2 mu (la+mu)/M) V
//   dPhi/dz   = 4 pi G rho U + Q
//   dQ/dz     = -4 pi G rho k V + k^2 Phi
// M = la + 2mu, kappa = la + 2mu/3, g' = g0*gfactor, b = (rho g')^2/kappa, c = rho g' k; b and
// c (buoyancy) vanish when nogravity is set. The potential never acts back on the mechanics.
//
// E(z) (6x6, column-major [6*c + r]) holds six independent solutions at the local depth z:
// columns 0, 2, 4 grow with depth and are multiplied by exp(-k z), columns 1, 3, 5 decay and
// are multiplied by exp(+k z).
#include "common/diagnostics.hpp"
#include "kernels/carith.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// The part of a layer's fundamental matrix that does not depend on the depth: for one model
// layer (moduli la, mu, density rho) at one wavenumber k. With buoyancy these are the exponents
// and mode vectors of the four mechanical solutions (square roots, divisions), which cost more
// than the exponentials at a given depth; a sublayer needs E at two depths and several sublayers
// may lie in one model layer, so they are formed once and shared (kogmodes fills it).
struct LayerModes {
  double k = 0.0, rho = 0.0;
  cplx la, mu;
  bool nogravity = true;
  // How the four modes and the columns of E are formed (the same bits with every set).
  LaneSet lanes = LaneSet::scalar;
  // Buoyancy only. Mechanical modes m = 1..4 (index 0..3) with (gamma, q) = (g1, q1), (-g1, q1),
  // (g2, q2), (-g2, q2); den[m] = k + gamma for the growing and -gamma - k for the decaying modes
  // (prepared as divisors), so that exp(q z/den) = exp(+-(gamma - k) z). p[m] = mode vector
  // (U, sigma, V, tau, Phi, Q).
  cplx q1, q2;
  std::array<CDivisor, 4> den;
  std::array<std::array<cplx, 6>, 4> p;
  // |s| < k (gamma1 and gamma2 close together): columns 2 and 3 are divided differences with
  // delta = gamma1 - gamma2 (also prepared as a divisor) and the depth-free parts
  // dp13 = (k/delta)(p1 - p3), dp42 = (k/delta)(p4 - p2).
  bool divided = false;
  cplx delta;
  CDivisor delta_div;
  std::array<cplx, 6> dp13, dp42;
  // Conditioned basis (kogmodes with conditioned = true, used where divided): every mechanical
  // mode divided by its q, so that the pairs (1, 3) and (4, 2) no longer shrink with the
  // buoyancy onto one gravity-free mode, and the divided differences of their mechanical rows
  // (dp13, dp42 rows 0..3) in closed form instead of by subtracting nearly equal vectors. The
  // potential of mode m is phi0[m] e + cpot[m] (e - 1), e = exp(+-(gamma - k) z): the part of
  // the potential that grows like 1/q is moved into the pure potential mode of the same
  // direction (columns 4, 5), which leaves a potential that stays finite as q -> 0.
  bool conditioned = false;
  // cden[m] = cpot[m] q/den[m], the same without the division by q.
  std::array<cplx, 4> gam, phi0, cpot, cden;
};

// Fills lm for the layer (la, mu, rho) at wavenumber k > 0; gfactor scales g0 in every buoyancy
// term, nogravity drops them.
// held, if given, keeps the wavenumber-free part for the next call with the same layer; lanes
// (kept in lm for kogmat) says whether the four modes run side by side (a set that uses AVX2:
// LaneSet::avx2 or avx512, where available) or one after the other.
void kogmodes(LayerModes& lm, double k, cplx la, cplx mu, double rho, double gfactor,
              bool nogravity, bool conditioned = false, BuoyancyConst* held = nullptr,
              LaneSet lanes = LaneSet::scalar);

// E at the local depth z of the layer described by lm.
void kogmat(Mat6& e, const LayerModes& lm, double z);

// E^-1 at the local depth z: closed form without buoyancy, otherwise E (formed by kogmat, or
// passed in as e_z: it must be kogmat's matrix for lm and z and is left untouched) is inverted
// with cdgemp; if that fails, warns and returns the identity.
void kogmativ(Mat6& ei, const LayerModes& lm, double z, Diagnostics& diag,
              const Mat6* e_z = nullptr);

// The same for one call: kogmodes followed by kogmat or kogmativ.
void kogmat(Mat6& e, double k, double z, cplx la, cplx mu, double rho, double gfactor,
            bool nogravity);
void kogmativ(Mat6& ei, double k, double z, cplx la, cplx mu, double rho, double gfactor,
              bool nogravity, Diagnostics& diag);

// Reference medium (no gravity), state vector (U, sigma, V, tau, W, T): columns 0..3 are the
// gravity-free P-SV columns without the potential rows, columns 4 and 5 the SH solutions
// exp(+kz) and exp(-kz) divided by their growth: (0,0,0,0,1,k mu) and (0,0,0,0,1,-k mu).
void kogmatref(Mat6& e, double k, double z, cplx la, cplx mu);
// Its inverse in closed form (block diagonal).
void kogmativref(Mat6& ei, double k, double z, cplx la, cplx mu);
// The rows and columns 4, 5 of the reference inverse (the potential and the SH pair W, T in
// their place), written over a gravity-free kogmativ with rho = 0: kogmativref is the two.
void kogmativref_potential(Mat6& ei, double k, cplx mu);

}  // namespace tirax
