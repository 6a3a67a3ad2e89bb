// Decimal scaling, the compact integer rows and the text of a table block.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "driver/tables.hpp"

namespace tirax {
namespace {

// A buffer of nr distances whose series (t, c) holds the given time samples.
GreenBuffer buffer_with(const std::vector<std::vector<double>>& samples, int t = 1, int c = 0) {
  GreenBuffer g;
  g.allocate(static_cast<int>(samples.size()));
  for (std::size_t ir = 0; ir < samples.size(); ++ir) {
    cplx* s = g.series(static_cast<int>(ir), c, t);
    for (std::size_t n = 0; n < samples[ir].size(); ++n) packed_sample(s, static_cast<int>(n) + 1) = samples[ir][n];
  }
  return g;
}

TEST(Tables, PackedSamplesAlternateRealAndImaginaryParts) {
  GreenBuffer g = buffer_with({{1, 2, 3, 4, 5}});
  const cplx* s = g.series(0, 0, 1);
  EXPECT_EQ(s[2], cplx(1, 2));  // slot 1
  EXPECT_EQ(s[3], cplx(3, 4));  // slot 2
  EXPECT_EQ(s[4], cplx(5, 0));  // slot 3
  EXPECT_EQ(s[1], cplx(0, 0));  // slot 0 untouched
}

// The worked block of three distances and four time samples.
TEST(Tables, WorkedBlockExample) {
  GreenBuffer g = buffer_with({{-1.23457e-11, -2.1e-12, -3.5e-12, -4.2e-12},
                               {5.0e-12, 1.0e-12, 1.6e-12, 1.9e-12},
                               {3.3e-13, 2.0e-14, 3.1e-14, 3.7e-14}});
  LayerModel model;
  model.nlay = 1;
  model.la[0] = 3e10;
  model.mu[0] = 3e10;
  model.rho[0] = 2700;
  model.etk[0] = 0;
  model.etm[0] = 1e19;
  model.alpha[0] = 1;
  double cos[3];
  for (int ir = 0; ir < 3; ++ir) cos[ir] = packed_sample(g.series(ir, 0, 1), 1);
  int idec[3];
  decimal_scale(g, 1, 0, 3, 4, idec);
  EXPECT_EQ(packed_sample(g.series(0, 0, 1), 1), 0.0);  // coseismic sample cleared
  const std::string want =
      "#################################\n"
      "# the  1. source depth:\n"
      "#################################\n"
      " 0.250000E+04 0.300000E+11 0.300000E+11 0.270000E+04 0.000000E+00 0.100000E+20 0.100000E+01\n"
      " -0.123457E-10  0.500000E-11  0.330000E-12\n"
      " -15 -15 -17\n"
      " -2100 1000 2000\n"
      " -3500 1600 3100\n"
      " -4200 1900 3700\n";
  EXPECT_EQ(table_block(0, 2500.0, model, 0, cos, idec, g, 1, 0, 3, 4), want);
}

TEST(Tables, DecimalScalingEdgeCases) {
  struct Case {
    const char* what;
    std::vector<double> samples;  // time samples 1.. (sample 1 = coseismic)
    int nt;
    int idec;
    std::vector<std::int32_t> rows;  // rounded scaled samples 2..nt
  };
  const Case cases[] = {
      {"all zero", {7.0, 0.0, 0.0, 0.0}, 4, 0, {0, 0, 0}},
      {"largest magnitude exactly 1", {0, 1.0, -0.5}, 3, -4, {10000, -5000}},
      {"0.05: log10 cut toward zero", {0, 0.05, 0.01}, 3, -5, {5000, 1000}},
      {"halves away from zero", {0, 2.5, -2.5, 20000}, 4, 0, {3, -3, 20000}},
      {"large values", {0, 123456789.0, -1.0}, 3, 4, {12346, 0}},
      {"coseismic value takes no part", {1e9, 1e-3, 2e-3}, 3, -6, {1000, 2000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GreenBuffer g = buffer_with({c.samples});
    int idec = 99;
    decimal_scale(g, 1, 0, 1, c.nt, &idec);
    EXPECT_EQ(idec, c.idec);
    for (int it = 2; it <= c.nt; ++it) {
      EXPECT_EQ(round_sample(packed_sample(g.series(0, 0, 1), it)), c.rows[static_cast<std::size_t>(it - 2)]);
    }
  }
}

TEST(Tables, OddSampleCountScalesWithTheUnusedDouble) {
  // nt = 3 uses slots 1..2; the double after sample 3 (imaginary part of slot 2) is never
  // written but takes part in the largest magnitude.
  GreenBuffer g = buffer_with({{0.0, 1.0, 2.0, 500.0}});
  int idec = 0;
  decimal_scale(g, 1, 0, 1, 3, &idec);
  EXPECT_EQ(idec, -2);
  EXPECT_EQ(round_sample(packed_sample(g.series(0, 0, 1), 2)), 100);
  EXPECT_EQ(round_sample(packed_sample(g.series(0, 0, 1), 3)), 200);
  // Slot 3 lies beyond M = 2 and is neither scaled nor used.
  GreenBuffer h = buffer_with({{0.0, 1.0, 2.0, 0.0, 1e6}});
  decimal_scale(h, 1, 0, 1, 3, &idec);
  EXPECT_EQ(idec, -4);
  EXPECT_EQ(packed_sample(h.series(0, 0, 1), 5), 1e6);
}

TEST(Tables, IntegerRowsArePlainDecimal) {
  const std::vector<std::int32_t> v = {12345, -980, 0, 9, 10, 99, 100, -1, 100000, INT32_MAX, -INT32_MAX};
  std::string line;
  append_int_row(line, v.data(), static_cast<int>(v.size()));
  std::string want;
  for (auto x : v) want += " " + std::to_string(x);
  EXPECT_EQ(line, want);
  std::string first3;
  append_int_row(first3, v.data(), 3);
  EXPECT_EQ(first3, " 12345 -980 0");
}

TEST(Tables, NonFiniteSamplesAreRecognisable) {
  const double inf = std::numeric_limits<double>::infinity();
  GreenBuffer g = buffer_with({{0.0, 2.0, std::nan(""), -inf, 3.0, 0.0}});
  int idec = 0;
  decimal_scale(g, 1, 0, 1, 6, &idec);
  EXPECT_EQ(idec, -4);  // from the finite values only
  std::vector<double> x;
  for (int it = 2; it <= 6; ++it) x.push_back(packed_sample(g.series(0, 0, 1), it));
  std::string line;
  for (double v : x) append_sample(line, v);
  EXPECT_EQ(line, " 20000 NaN -Infinity 30000 0");
  EXPECT_EQ(round_sample(std::nan("")), INT32_MIN);
  EXPECT_EQ(round_sample(3e9), INT32_MIN);
  // A subnormal magnitude still scales to the usual range.
  GreenBuffer h = buffer_with({{0.0, 4e-320}});
  decimal_scale(h, 1, 0, 1, 2, &idec);
  EXPECT_EQ(idec, -323);
  EXPECT_NEAR(packed_sample(h.series(0, 0, 1), 2), 4000.0, 1.0);
}

}  // namespace
}  // namespace tirax
