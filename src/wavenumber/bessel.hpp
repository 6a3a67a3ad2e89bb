#pragma once
// Bessel functions J-1 .. J3 on a fine uniform grid, built once per run.
#include <vector>

namespace tirax {

struct BesselTable {
  static constexpr int NTAB = 524289;  // grid points x_i = i*dx, i = 0..524288
  double dx = 0;
  // Index layout: row m + 1 for order m = -1..3 (row 0 holds J-1 = -J1), entry i:
  //   flat = (m + 1) * NTAB + i.
  std::vector<double> j;
  double at(int m, int i) const { return j[static_cast<std::size_t>(m + 1) * NTAB + i]; }
};

void bessel_tables(BesselTable& tab);
double j0_approx(double x);
double j1_approx(double x);
double bessj(int n, double x);

}  // namespace tirax
