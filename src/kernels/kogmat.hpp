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
#include "kernels/workspace.hpp"

namespace tirax {

void kogmat(Mat6& e, double k, double z, cplx la, cplx mu, double rho, double gfactor,
            bool nogravity);

// Inverse of kogmat's matrix for the same arguments: closed form without buoyancy, otherwise
// solved with cdgemp; if that fails, warns and returns the identity.
void kogmativ(Mat6& ei, double k, double z, cplx la, cplx mu, double rho, double gfactor,
              bool nogravity, Diagnostics& diag);

// Reference medium (no gravity), state vector (U, sigma, V, tau, W, T): columns 0..3 are the
// gravity-free P-SV columns without the potential rows, columns 4 and 5 the SH solutions
// exp(+kz) and exp(-kz) divided by their growth: (0,0,0,0,1,k mu) and (0,0,0,0,1,-k mu).
void kogmatref(Mat6& e, double k, double z, cplx la, cplx mu);
// Its inverse in closed form (block diagonal).
void kogmativref(Mat6& ei, double k, double z, cplx la, cplx mu);

}  // namespace tirax
