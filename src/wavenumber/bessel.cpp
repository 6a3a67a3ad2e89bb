#include "wavenumber/bessel.hpp"

#include <cmath>

#include "common/error.hpp"
#include "common/types.hpp"
#include "common/messages.hpp"

namespace tirax {

namespace {

// The phase of the large-argument approximations is reduced by the 15-digit 2 pi
// (TWO_PI_15_DIGITS, not the full precision one) before the cosine; fmod keeps the sign and is
// exact.

// Horner evaluation c[0] + c[1] y + ... + c[6] y^6, highest power first.
inline double poly6(const double (&c)[7], double y) {
  double p = c[6];
  for (int i = 5; i >= 0; --i) p = c[i] + y * p;
  return p;
}

// Eight-digit polynomial approximations (Abramowitz & Stegun 9.4.1, 9.4.3, 9.4.4, 9.4.6).
constexpr double J0_SMALL[7] = {1.0,        -2.2499997, 1.2656208, -0.3163866,
                                0.0444479,  -0.0039444, 0.00021};
constexpr double J0_AMP[7] = {0.79788456,  -0.00000077, -0.00552740, -0.00009512,
                              0.00137237,  -0.00072805, 0.00014476};
constexpr double J0_PHASE[7] = {-0.78539816, -0.04166397, -0.00003954, 0.00262573,
                                -0.00054125, -0.00029333, 0.00013558};
constexpr double J1_SMALL[7] = {0.5,         -0.56249985, 0.21093573, -0.03954289,
                                0.00443319,  -0.00031761, 0.00001109};
constexpr double J1_AMP[7] = {0.79788456,  0.00000156,  0.01659667, 0.00017105,
                              -0.00249511, 0.00113653,  -0.00020033};
constexpr double J1_PHASE[7] = {-2.35619449, 0.12499612, 0.00005650, -0.00637879,
                                0.00074348,  0.00079824, -0.00029166};

}  // namespace

double j0_approx(double x) {
  const double a = std::fabs(x);
  if (a <= 3.0) {
    const double y = (a / 3.0) * (a / 3.0);
    return poly6(J0_SMALL, y);
  }
  const double y = 3.0 / a;
  const double f0 = poly6(J0_AMP, y);
  const double theta0 = std::fmod(a + poly6(J0_PHASE, y), TWO_PI_15_DIGITS);
  return f0 * std::cos(theta0) / std::sqrt(a);
}

double j1_approx(double x) {
  if (std::fabs(x) <= 3.0) {
    const double y = (x / 3.0) * (x / 3.0);
    return x * poly6(J1_SMALL, y);
  }
  const double a = std::fabs(x);
  const double y = 3.0 / a;
  const double f1 = poly6(J1_AMP, y);
  const double theta1 = std::fmod(a + poly6(J1_PHASE, y), TWO_PI_15_DIGITS);
  const double j1 = f1 * std::cos(theta1) / std::sqrt(a);
  return x < 0.0 ? -j1 : j1;
}

double bessj(int n, double x) {
  // No caller passes n < 2; such a call is a programming error.
  if (n < 2) throw TiraxError(msg::ERR_BESSJ_ORDER);
  const double a = std::fabs(x);
  if (a == 0.0) return 0.0;
  const double tox = 2.0 / a;
  double result;
  if (a > static_cast<double>(n)) {
    // Upward recurrence is stable where the argument exceeds the order.
    double bjm = j0_approx(a);
    double bj = j1_approx(a);
    for (int j = 1; j <= n - 1; ++j) {
      const double bjp = j * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    result = bj;
  } else {
    // Miller's downward recurrence from an even start index, normalised by
    // 1 = J0 + 2 (J2 + J4 + ...).
    const int m = 2 * ((n + static_cast<int>(std::sqrt(40.0 * n))) / 2);
    bool even = false;
    double bjp = 0.0, bj = 1.0, ans = 0.0, sum = 0.0;
    for (int j = m; j >= 1; --j) {
      const double bjm = j * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      if (std::fabs(bj) > 1e10) {
        bj *= 1e-10;
        bjp *= 1e-10;
        ans *= 1e-10;
        sum *= 1e-10;
      }
      if (even) sum += bj;
      even = !even;
      if (j == n) ans = bjp;
    }
    sum = 2.0 * sum - bj;
    result = ans / sum;
  }
  return (x < 0.0 && (n & 1)) ? -result : result;
}

void bessel_tables(BesselTable& tab) {
  tab.dx = BesselTable::DX;
  tab.j.assign(static_cast<std::size_t>(BesselTable::NORD) * BesselTable::NTAB, 0.0);
  for (int i = 0; i < BesselTable::NTAB; ++i) {
    const double x = i * tab.dx;
    const double j0 = j0_approx(x);
    const double j1 = j1_approx(x);
    // Upward recurrence only where the argument exceeds the order; near zero the downward
    // recurrence of bessj keeps J2 and J3 accurate.
    const double j2 = x > 2.0 ? 2.0 * j1 / x - j0 : bessj(2, x);
    const double j3 = x > 3.0 ? 4.0 * j2 / x - j1 : bessj(3, x);
    double* e = tab.j.data() + static_cast<std::size_t>(i) * BesselTable::NORD;
    e[0] = -j1;
    e[1] = j0;
    e[2] = j1;
    e[3] = j2;
    e[4] = j3;
  }
}

}  // namespace tirax
