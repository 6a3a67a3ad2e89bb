#pragma once
// Bessel functions J-1 .. J3 on a fine uniform grid, built once per run.
#include <vector>

namespace tirax {

struct BesselTable {
  static constexpr int NTAB = 524289;  // grid points x_i = i*dx, i = 0..524288
  static constexpr int ILAST = NTAB - 1;
  static constexpr double DX = 0.01227184630308513;  // 2*pi/512
  double dx = 0;
  static constexpr int NORD = 5;  // orders -1..3
  // Index layout: the five orders of grid point i side by side, order m = -1..3 at m + 1
  // (J-1 = -J1 first):
  //   flat = i * NORD + m + 1.
  // A look-up reads two (linear) or four (cubic) neighbouring points of every order: 80 or
  // 160 contiguous bytes, where rows per order (4 MB apart) took five separate cache lines
  // or more for each distance and wavenumber.
  std::vector<double> j;
  double at(int m, int i) const { return j[static_cast<std::size_t>(i) * NORD + m + 1]; }
};

// Fills tab.j and tab.dx (about 21 MB, one pass; the only allocation is here).
void bessel_tables(BesselTable& tab);
// Eight-digit polynomial approximations of J0 and J1 (any real argument).
double j0_approx(double x);
double j1_approx(double x);
// J_n(x) for n >= 2 by recurrence; throws TiraxError for n < 2 (a programming error).
double bessj(int n, double x);

}  // namespace tirax
