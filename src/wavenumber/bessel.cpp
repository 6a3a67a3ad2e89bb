#include "wavenumber/bessel.hpp"

namespace tirax {

// Placeholder until the tables are implemented.
void bessel_tables(BesselTable& tab) {
  tab.dx = 0.01227184630308513;
  tab.j.assign(static_cast<std::size_t>(5) * BesselTable::NTAB, 0.0);
}
double j0_approx(double) { return 0.0; }
double j1_approx(double) { return 0.0; }
double bessj(int, double) { return 0.0; }

}  // namespace tirax
