#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/fortran_format.hpp"

namespace tirax::fmt {
namespace {

struct Case {
  std::string got, want;
};

TEST(FortranFormat, TableOfFields) {
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {I(3, 7), "      3"},
      {I(-42, 4), " -42"},
      {I(123456, 3), "***"},
      {F(1.0, 10, 4), "    1.0000"},
      {F(-0.5, 10, 4), "   -0.5000"},
      {F(2.71828, 11, 4), "     2.7183"},
      {F(100000.0, 10, 4), "**********"},
      {F(0.5, 5, 4), ".5000"},
      {E(2500.0, 14, 6), "  0.250000E+04"},
      {D(2500.0, 14, 6), "  0.250000D+04"},
      {E(-1.23456789e-11, 14, 6), " -0.123457E-10"},
      {E(0.0, 13, 6), " 0.000000E+00"},
      {E(1.0, 12, 4), "  0.1000E+01"},
      {E(0.99999996, 14, 6), "  0.100000E+01"},   // rounding carries into the exponent
      {E(1e100, 14, 6), "  0.100000+101"},        // three exponent digits, no letter
      {E(-2.5e-120, 14, 6), " -0.250000-119"},
      {D(3e-150, 14, 6), "  0.300000-149"},
      {E(-1.23456789e-11, 13, 6), "-0.123457E-10"},
      {E(-1.23456789e-11, 12, 6), "-.123457E-10"},  // one column short: the zero goes
      {E(-1.23456789e-11, 11, 6), "***********"},
      {E(123.456, 12, 5), " 0.12346E+03"},
      {E(1.0 / 3.0, 24, 16), "  0.3333333333333333E+00"},
      {E(std::nan(""), 14, 6), "           NaN"},
      {E(inf, 14, 6), "      Infinity"},
      {E(-inf, 6, 2), "  -Inf"},
      {F(-inf, 3, 1), "***"},
      {A("abc", 5), "abc  "},
      {A("abcdef", 3), "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FortranFormat, FreeRealRoundTrips) {
  for (double v : {0.0, 1000.0, 2500.5, -1.25e-7, 0.1}) {
    EXPECT_EQ(std::stod(free_real(v)), v);
  }
}

}  // namespace
}  // namespace tirax::fmt
