#pragma once
// The layer equations dy/dz = A y written out directly from the physics, for the independent
// checks of the propagator matrices (state (U, sigma, V, tau, Phi, Q) for P-SV, (W, T) for SH).
#include <array>
#include <complex>

#include "common/types.hpp"

namespace tirax::testing {

template <class T>
using Cx = std::complex<T>;

// P-SV coefficient matrix, column-major [6*c + r]. Buoyancy terms only when gravity is on.
template <class T>
std::array<Cx<T>, 36> psv_coefficients(T k, Cx<T> la, Cx<T> mu, T rho, T gfactor, bool gravity) {
  std::array<Cx<T>, 36> a{};
  auto A = [&a](int r, int c) -> Cx<T>& { return a[6 * c + r]; };
  const Cx<T> m = la + T(2) * mu;
  const Cx<T> kappa = la + T(2) * mu / T(3);
  const T g = gravity ? T(G0) * gfactor : T(0);
  const T gp = T(FOURPIG) * rho;
  const Cx<T> b = (rho * g) * (rho * g) / kappa;
  const T c = rho * g * k;
  A(0, 1) = T(1) / m;
  A(0, 2) = k * la / m;
  A(1, 0) = b;
  A(1, 2) = -c;
  A(1, 3) = k;
  A(2, 0) = -k;
  A(2, 3) = T(1) / mu;
  A(3, 0) = -c;
  A(3, 1) = -k * la / m;
  A(3, 2) = T(4) * k * k * mu * (la + mu) / m;
  A(4, 0) = gp;
  A(4, 5) = T(1);
  A(5, 2) = -gp * k;
  A(5, 4) = k * k;
  return a;
}

// SH coefficient matrix [[0, 1/mu], [k^2 mu, 0]], column-major.
template <class T>
std::array<Cx<T>, 4> sh_coefficients(T k, Cx<T> mu) {
  return {Cx<T>(0), k * k * mu, T(1) / mu, Cx<T>(0)};
}

}  // namespace tirax::testing
