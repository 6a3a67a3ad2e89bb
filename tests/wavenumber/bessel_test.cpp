// Bessel approximations and the tabulated J-1 .. J3.
#include "wavenumber/bessel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/error.hpp"

namespace tirax {
namespace {

// Check values of the eight-digit approximations (Horner evaluation, phase reduced by the
// 15-digit 2*pi) together with the true values of the functions.
struct ApproxCase {
  double x, j0, j0_true, j1, j1_true;
};
constexpr ApproxCase APPROX_CASES[] = {
    {0.0, 1.0, 1.0, 0.0, 0.0},
    {0.5, 9.3846981272772789e-01, 9.3846980724081290e-01, 2.4226845915519263e-01,
     2.4226845767487389e-01},
    {1.0, 7.6519768881663253e-01, 7.6519768655796655e-01, 4.4005058916429107e-01,
     4.4005058574493352e-01},
    {2.9, -2.2431159453783422e-01, -2.2431154579196808e-01, 3.7542751677001407e-01,
     3.7542748181309593e-01},
    // x = 3 belongs to the small-argument polynomials (their exact sums).
    {3.0, -2.6005199999999995e-01, -2.6005195490193344e-01, 3.3905897999999990e-01,
     3.3905895852593646e-01},
    {3.1, -2.9206433781153240e-01, -2.9206434765069757e-01, 3.0092111131428878e-01,
     3.0092113310105759e-01},
    {10.0, -2.4593576378104973e-01, -2.4593576445134834e-01, 4.3472743951516492e-02,
     4.3472746168861437e-02},
    {100.0, 1.9985854128610432e-02, 1.9985850304223122e-02, -7.7145356094254311e-02,
     -7.7145352014112158e-02},
    {6433.9817545518963, 7.0335845786791522e-03, 7.0335845562360911e-03,
     -7.0333112951085040e-03, -7.0333112845100117e-03},
};

TEST(BesselApprox, MatchesCheckValuesTrueValuesAndParity) {
  for (const auto& c : APPROX_CASES) {
    SCOPED_TRACE(c.x);
    // Evaluation-order differences are allowed at the 1e-16 level only.
    EXPECT_NEAR(j0_approx(c.x), c.j0, 4e-16);
    EXPECT_NEAR(j1_approx(c.x), c.j1, 4e-16);
    EXPECT_NEAR(j0_approx(c.x), c.j0_true, 5e-8);
    EXPECT_NEAR(j1_approx(c.x), c.j1_true, 5e-8);
    EXPECT_EQ(j0_approx(-c.x), j0_approx(c.x));
    EXPECT_EQ(j1_approx(-c.x), -j1_approx(c.x));
  }
}

TEST(BesselApprox, AgreesWithLibraryBesselOverWideRange) {
  double e0 = 0, e1 = 0;
  for (double x = 0.0; x <= 200.0; x += 0.0137) {
    e0 = std::max(e0, std::fabs(j0_approx(x) - std::cyl_bessel_j(0.0, x)));
    e1 = std::max(e1, std::fabs(j1_approx(x) - std::cyl_bessel_j(1.0, x)));
  }
  EXPECT_LT(e0, 5e-8);
  EXPECT_LT(e1, 5e-8);
}

TEST(Bessj, HigherOrdersBothRecurrencesAndSymmetry) {
  struct Case {
    int n;
    double x, expected;
  };
  // Miller's downward recurrence (x <= n) and the upward one (x > n).
  const Case cases[] = {{2, 1.0, 0.11490348493190048}, {3, 1.0, 0.019563353982668406},
                        {2, 2.0, 0.35283402861563772}, {3, 3.0, 0.30906272225525164},
                        {2, 7.5, std::cyl_bessel_j(2.0, 7.5)},
                        {3, 12.0, std::cyl_bessel_j(3.0, 12.0)},
                        {3, 0.01, std::cyl_bessel_j(3.0, 0.01)},
                        {5, 2.5, std::cyl_bessel_j(5.0, 2.5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " x=" << c.x);
    const double v = bessj(c.n, c.x);
    EXPECT_NEAR(v, c.expected, 2e-7);
    EXPECT_EQ(bessj(c.n, -c.x), (c.n % 2 ? -v : v));
  }
  // Deep in the downward branch the relative accuracy must hold too (J3(0.01) ~ 2.6e-8).
  EXPECT_NEAR(bessj(3, 0.01) / std::cyl_bessel_j(3.0, 0.01), 1.0, 1e-6);
  EXPECT_EQ(bessj(2, 0.0), 0.0);
  EXPECT_THROW(bessj(1, 1.0), TiraxError);
}

class BesselTableTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    tab_ = new BesselTable;
    bessel_tables(*tab_);
  }
  static void TearDownTestSuite() {
    delete tab_;
    tab_ = nullptr;
  }
  static BesselTable* tab_;
};
BesselTable* BesselTableTest::tab_ = nullptr;

TEST_F(BesselTableTest, GridAndEndpoints) {
  const BesselTable& t = *tab_;
  EXPECT_EQ(t.dx, 0.01227184630308513);
  ASSERT_EQ(t.j.size(), 5u * 524289u);
  EXPECT_EQ(t.at(0, 0), 1.0);
  for (int m : {-1, 1, 2, 3}) EXPECT_EQ(t.at(m, 0), 0.0) << m;
  // The last point is i = 524288 (x = 2048 pi), filled like every other point.
  const int last = 524288;
  const double xl = last * t.dx;
  EXPECT_NEAR(xl, 2048.0 * M_PI, 1e-9);
  EXPECT_EQ(t.at(0, last), j0_approx(xl));
  EXPECT_EQ(t.at(1, last), j1_approx(xl));
  EXPECT_EQ(t.at(-1, last), -j1_approx(xl));
  EXPECT_NE(t.at(3, last), 0.0);
}

TEST_F(BesselTableTest, RowsAgreeWithLibraryBesselAndOwnRecurrence) {
  const BesselTable& t = *tab_;
  double err[4] = {0, 0, 0, 0};
  for (int i = 0; i < BesselTable::NTAB; i += 37) {
    const double x = i * t.dx;
    for (int m = 0; m <= 3; ++m)
      err[m] = std::max(err[m], std::fabs(t.at(m, i) - std::cyl_bessel_j(double(m), x)));
    EXPECT_EQ(t.at(-1, i), -t.at(1, i));
    // Above the order the table is its own upward recurrence, bit for bit.
    if (x > 2.0) {
      EXPECT_EQ(t.at(2, i), 2.0 * t.at(1, i) / x - t.at(0, i)) << i;
    }
    if (x > 3.0) {
      EXPECT_EQ(t.at(3, i), 4.0 * t.at(2, i) / x - t.at(1, i)) << i;
    }
  }
  EXPECT_LT(err[0], 5e-8);
  EXPECT_LT(err[1], 5e-8);
  EXPECT_LT(err[2], 1.5e-7);
  EXPECT_LT(err[3], 3e-7);
  // Small arguments: J2, J3 from the downward recurrence keep their relative accuracy.
  for (int i = 1; i < 10; ++i) {
    const double x = i * t.dx;
    EXPECT_NEAR(t.at(2, i) / std::cyl_bessel_j(2.0, x), 1.0, 1e-6) << i;
    EXPECT_NEAR(t.at(3, i) / std::cyl_bessel_j(3.0, x), 1.0, 1e-6) << i;
  }
}

}  // namespace
}  // namespace tirax
