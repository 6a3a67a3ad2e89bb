// Reading and checking the input file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/input.hpp"
#include "driver_test_util.hpp"

namespace tirax {
namespace {

using testing::base_data_lines;
using testing::input_text;

RunParams read(const std::string& text) {
  std::istringstream in(text);
  return read_input(in, "test.inp");
}
RunParams read_with(int index, const std::string& line) {
  auto d = base_data_lines();
  d[static_cast<std::size_t>(index)] = line;
  return read(input_text(d));
}

TEST(Input, ValidFileInSiUnits) {
  const RunParams p = read(input_text(base_data_lines()));
  EXPECT_EQ(p.inputfile, "test.inp");
  EXPECT_EQ(p.nzrec, 1);
  EXPECT_EQ(p.surfwater, 1);
  EXPECT_EQ(p.nr, 4);
  EXPECT_DOUBLE_EQ(p.r2, 30000.0);
  EXPECT_EQ(p.nzs, 2);
  EXPECT_DOUBLE_EQ(p.zs1, 5000.0);
  EXPECT_DOUBLE_EQ(p.zs2, 10000.0);
  EXPECT_EQ(p.nt, 3);
  EXPECT_DOUBLE_EQ(p.twindow, 365.0 * 86400.0);
  EXPECT_DOUBLE_EQ(p.dt, 365.0 * 86400.0 / 2.0);
  EXPECT_DOUBLE_EQ(p.accuracy, 0.05);
  EXPECT_DOUBLE_EQ(p.gfactor, 1.0);
  EXPECT_EQ(p.outdir, "./out/");
  const char* roots[] = {"uz", "ur", "ut", "szz", "srr", "stt", "szr", "srt", "stz",
                         "tr", "tt", "rot", "gd", "gr"};
  for (int k = 0; k < NCOMP; ++k) EXPECT_EQ(p.fileroot[static_cast<std::size_t>(k)], roots[k]);
  ASSERT_EQ(p.nprof, 3);
  // Lame constants from the velocities: mu = rho vs^2, la = rho vp^2 - 2 mu.
  const ProfilePoint& q = p.profile[2];
  EXPECT_DOUBLE_EQ(q.depth, 20000.0);
  EXPECT_NEAR(q.mu, 3300.0 * 4500.0 * 4500.0, 1e-3);
  EXPECT_NEAR(q.la, 3300.0 * 8000.0 * 8000.0 - 2.0 * q.mu, 1e-3);
  EXPECT_DOUBLE_EQ(q.etk, 1e18);
  EXPECT_DOUBLE_EQ(q.etm, 1e19);
  EXPECT_DOUBLE_EQ(q.alpha, 0.5);
  // Buoyancy parameter: the largest rho g / K over the profile (K = bulk modulus).
  double bmax = 0;
  for (auto [vp, vs, rho] : {std::array<double, 3>{6000, 3460, 2700}, {8000, 4500, 3300}}) {
    const double K = rho * vp * vp - 4.0 / 3.0 * rho * vs * vs;
    bmax = std::max(bmax, rho * 9.82 / K);
  }
  EXPECT_NEAR(p.buoymax, bmax, 1e-12 * bmax);
}

TEST(Input, CommentsAndBlankLinesReadLikeTheirAbsence) {
  auto d = base_data_lines();
  std::string plain;
  for (const auto& l : d) plain += l + "\n";
  std::string busy = "#first\n\n   # indented comment\n";
  for (std::size_t i = 0; i < d.size(); ++i) {
    busy += d[i] + (i % 2 ? "\r\n" : "\n");  // line ends with or without carriage return
    busy += i % 3 ? "      \n" : "#\n";
  }
  const RunParams a = read(plain), b = read(busy);
  EXPECT_EQ(a.nr, b.nr);
  EXPECT_EQ(a.r, b.r);
  EXPECT_EQ(a.outdir, b.outdir);
  EXPECT_EQ(a.fileroot, b.fileroot);
  ASSERT_EQ(b.nprof, 3);
  EXPECT_DOUBLE_EQ(a.profile[2].la, b.profile[2].la);
}

TEST(Input, FreeFormatValues) {
  struct Case {
    int index;
    std::string line;
  };
  // Commas, surplus values, Fortran D exponents, double quotes, a slash ending the values.
  const RunParams p = read_with(1, "4,0.0 , 3.0D1,2.0, 99 surplus");
  EXPECT_EQ(p.nr, 4);
  EXPECT_DOUBLE_EQ(p.r2, 30000.0);
  EXPECT_EQ(read_with(6, "\"./a b/\"").outdir, "./a b/");
  EXPECT_EQ(read_with(6, "'./it''s/'").outdir, "./it's/");
  EXPECT_EQ(read_with(7, "uz, ur ut / not read").fileroot[2], "ut");
  EXPECT_DOUBLE_EQ(read_with(4, ".5e-1").accuracy, 0.05);
  EXPECT_DOUBLE_EQ(read_with(4, "+5.E-2").accuracy, 0.05);
}

// Only the values a line needs are read: what follows them is ignored whatever it holds (an
// unclosed quote, empty values between commas, text where a number would be due).
TEST(Input, SurplusValuesAreIgnoredWhateverTheyHold) {
  EXPECT_DOUBLE_EQ(read_with(4, "0.05  'note").accuracy, 0.05);
  EXPECT_DOUBLE_EQ(read_with(4, "0.05 , , x").accuracy, 0.05);
  EXPECT_DOUBLE_EQ(read_with(4, "0.05,").accuracy, 0.05);
  EXPECT_EQ(read_with(3, "3 365.0 \"unclosed").nt, 3);
  EXPECT_EQ(read_with(7, "'uz' 'ur' 'ut' 'extra root").fileroot[2], "ut");
  EXPECT_EQ(read_with(6, "'./out/' ,,").outdir, "./out/");
  const ProfilePoint q = read_with(13, "3 20.0 8.0 4.5 3300.0 1.0e18 1.0e19 0.5 ,, 'x").profile[2];
  EXPECT_DOUBLE_EQ(q.alpha, 0.5);
  EXPECT_DOUBLE_EQ(q.etm, 1e19);
}

TEST(Input, DistanceLists) {
  struct Case {
    std::string line;
    std::vector<double> km;
    double dr1_km;
  };
  const Case cases[] = {
      {"5 0 40 1", {0, 10, 20, 30, 40}, 10},
      {"5 0 40 3", {0, 5, 40.0 / 3.0, 25, 40}, 5},  // steps 5, 25/3, 35/3, 15
      {"5 40 0 3", {0, 5, 40.0 / 3.0, 25, 40}, 5},  // swapped ends
      {"2 20 10 1", {10, 20}, 10},
      {"3 7 7 1", {7}, 0},   // equal ends: one distance
      {"1 3 9 1", {3}, 0},   // one distance: r2 = r1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RunParams p = read_with(1, c.line);
    ASSERT_EQ(p.nr, static_cast<int>(c.km.size()));
    for (int i = 0; i < p.nr; ++i) EXPECT_NEAR(p.r[static_cast<std::size_t>(i)], 1000 * c.km[static_cast<std::size_t>(i)], 1e-9);
    EXPECT_NEAR(p.dr1, 1000 * c.dr1_km, 1e-9);
    EXPECT_DOUBLE_EQ(p.r1, 1000 * c.km.front());
    EXPECT_DOUBLE_EQ(p.r2, 1000 * c.km.back());
  }
}

TEST(Input, SourceAndReceiverGrids) {
  struct Zs {
    std::string line;
    int nzs;
    double zs1, zs2, dzs;  // km
  };
  const Zs zs[] = {
      {"5 0 20", 5, 2.5, 22.5, 5},   // a grid starting at the surface moves half a step down
      {"5 5 25", 5, 5, 25, 5},
      {"5 25 5", 5, 5, 25, 5},
      {"3 8 8", 1, 8, 8, 0},
      {"1 4 9", 1, 4, 9, 0},         // one depth: zs2 keeps its value
  };
  for (const auto& c : zs) {
    SCOPED_TRACE(c.line);
    const RunParams p = read_with(2, c.line);
    EXPECT_EQ(p.nzs, c.nzs);
    EXPECT_NEAR(p.zs1, 1000 * c.zs1, 1e-9);
    EXPECT_NEAR(p.zs2, 1000 * c.zs2, 1e-9);
    EXPECT_NEAR(p.dzs, 1000 * c.dzs, 1e-9);
  }
  struct Zrec {
    std::string line;
    int nzrec;
    double dzrec;  // km
  };
  const Zrec zr[] = {
      {"0 10 2.5 0", 5, 2.5},
      {"0 10 3 0", 4, 10.0 / 3.0},  // step adjusted so that the last depth is 10 km
      {"1 1 1 0", 1, 1},
      {"10 0 -2.5 0", 5, -2.5},
      {"0 10 0 0", 0, 0},           // zero step: no receiver depth at all
      {"0 10 -1 0", 0, -1},
      {"0 0 0 0", 0, 0},
  };
  for (const auto& c : zr) {
    SCOPED_TRACE(c.line);
    // Distances from 1 km: receiver depths equal to a source depth at distance 0 are rejected.
    auto d = base_data_lines();
    d[0] = c.line;
    d[1] = "4  1.0  30.0  2.0";
    const RunParams p = read(input_text(d));
    EXPECT_EQ(p.nzrec, c.nzrec);
    EXPECT_NEAR(p.dzrec, 1000 * c.dzrec, 1e-9);
    if (p.nzrec > 1) {
      EXPECT_NEAR(p.zrec(p.nzrec - 1), p.zrec2, 1e-9);
    }
  }
  EXPECT_EQ(read_with(0, "0 0 1 0").surfwater, 0);
}

TEST(Input, TimeSamplingAndSilentRepairs) {
  EXPECT_DOUBLE_EQ(read_with(3, "1 10").dt, 864000.0);
  EXPECT_DOUBLE_EQ(read_with(3, "2 10").dt, 864000.0);
  EXPECT_DOUBLE_EQ(read_with(3, "5 10").dt, 216000.0);
  EXPECT_EQ(read_with(3, "2048 10").nt, 2048);
  for (const char* acc : {"0", "1", "1.5", "-0.2"}) EXPECT_DOUBLE_EQ(read_with(4, acc).accuracy, 0.1) << acc;
  EXPECT_DOUBLE_EQ(read_with(4, "0.999").accuracy, 0.999);
  EXPECT_DOUBLE_EQ(read_with(5, "0.0005").gfactor, 0.0);
  EXPECT_DOUBLE_EQ(read_with(5, "0.001").gfactor, 0.0);
  EXPECT_DOUBLE_EQ(read_with(5, "0.0011").gfactor, 0.0011);
}

TEST(Input, ProfileRepairs) {
  struct Case {
    std::string line;
    double etk, etm, alpha;
  };
  const Case cases[] = {
      {"3 20 8 4.5 3300 1e19 0 1.0", 0, 0, 1},       // alpha = 1: no transient element
      {"3 20 8 4.5 3300 0 1e19 0.5", 0, 1e19, 1},    // etk = 0: alpha becomes 1
      {"3 20 8 4.5 3300 -5 -1e19 0.3", 0, 0, 1},     // negative viscosities
      {"3 20 8 4.5 3300 1e18 2e19 0.25", 1e18, 2e19, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ProfilePoint q = read_with(13, c.line).profile[2];
    EXPECT_EQ(q.etk, c.etk);
    EXPECT_EQ(q.etm, c.etm);
    EXPECT_EQ(q.alpha, c.alpha);
  }
  // A fluid line (vs = 0) is accepted where it grades into a solid point: mu = 0, la = rho vp^2.
  // (A fluid half-space or a layer fluid at both ends is rejected: hardening_test.cpp.)
  const ProfilePoint f = read_with(11, "1 0 1.5 0 1000 0 0 1").profile[0];
  EXPECT_EQ(f.mu, 0.0);
  EXPECT_DOUBLE_EQ(f.la, 1000.0 * 1500.0 * 1500.0);
  // A single profile line is a half-space from the surface, whatever depth it gives.
  auto d = base_data_lines();
  d.resize(12);
  d[10] = "1";
  d[11] = "1 7.5 6.0 3.46 2700 0 0 1";
  const RunParams p = read(input_text(d));
  ASSERT_EQ(p.nprof, 1);
  EXPECT_EQ(p.profile[0].depth, 0.0);
}

// Every fatal input problem: its message (first line exact) and the input line it names.
TEST(Input, FatalErrorsNameProblemAndLine) {
  struct Case {
    int index;           // data line replaced (-1: none)
    std::string line;    // its new text
    std::string first;   // first message line
  };
  const std::string long_line = "0.05" + std::string(177, ' ') + "x";  // 182 characters
  const Case cases[] = {
      {1, "4 0 30 0.5", msg::ERR_SAMP_RATIO},
      {1, "0 0 30 0.5", msg::ERR_SAMP_RATIO},   // the ratio is checked first
      {1, "4 -1 30 1", msg::ERR_NR},
      {1, "0 0 30 1", msg::ERR_NR},
      {1, "402 0 30 1", msg::ERR_NR_MAX},
      {2, "2 -1 10", msg::ERR_NZS},
      {2, "0 1 10", msg::ERR_NZS},
      {2, "51 1 10", msg::ERR_NZS_MAX},
      {3, "3 0", msg::ERR_TWINDOW},
      {3, "0 -1", msg::ERR_TWINDOW},             // the window is checked first
      {3, "0 365", msg::ERR_NT},
      {3, "2049 365", msg::ERR_NT_MAX},
      {6, "'   '", msg::ERR_OUTDIR},
      {10, "101", msg::ERR_LMAX},
      {10, "0", msg::ERR_NPROF},
      {10, "-2", msg::ERR_NPROF},
      {12, "2 20 6 3.46 2700 0 0 1.5", msg::ERR_ALPHA},
      {12, "2 20 6 3.46 2700 0 0 0", msg::ERR_ALPHA},
      {12, "2 20 4.8 3.46 2700 0 0 1", msg::ERR_VPVS},  // vp < sqrt(2) vs
      {0, "-1 0 1 0", msg::ERR_NEG_ZREC},
      {0, "0 -1 1 0", msg::ERR_NEG_ZREC},
      {0, "0 6000 1e-9 0", msg::ERR_NZREC_MAX},
      {4, long_line, msg::ERR_LINE_LONG},
      {1, "4 0.0 30.0", std::string(msg::ERR_TOO_FEW) +
                            "4 needed, 3 found: number of distances, first and last distance, "
                            "sampling ratio)"},
      {2, "abc 5 10", std::string(msg::ERR_BAD_INTEGER) + "abc\" (value 1)"},
      {2, "2.0 5 10", std::string(msg::ERR_BAD_INTEGER) + "2.0\" (value 1)"},
      {4, "1.5x", std::string(msg::ERR_BAD_REAL) + "1.5x\" (value 1)"},
      {4, "e5", std::string(msg::ERR_BAD_REAL) + "e5\" (value 1)"},
      {4, "'0.1'", std::string(msg::ERR_BAD_REAL) + "0.1\" (value 1)"},
      {4, "1e999", std::string(msg::ERR_NOT_FINITE) + "1e999\" (value 1)"},
      {3, "99999999999 365", std::string(msg::ERR_NOT_FINITE) + "99999999999\" (value 1)"},
      {4, "\t# a tab makes this a data line", std::string(msg::ERR_BAD_REAL) + "#\" (value 1)"},
      {1, "4,,0,30,1", std::string(msg::ERR_EMPTY_VALUE) + "2)"},
      {6, "'./out/", std::string(msg::ERR_BAD_QUOTE) + "1)"},
      {6, "'" + std::string(81, 'd') + "'", std::string(msg::ERR_TEXT_LONG) + "1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto d = base_data_lines();
    d[static_cast<std::size_t>(c.index)] = c.line;
    try {
      read(input_text(d));
      ADD_FAILURE() << "no error";
    } catch (const TiraxError& e) {
      const std::string m = e.what();
      const std::size_t nl = m.find('\n');
      EXPECT_EQ(m.substr(0, nl), c.first);
      std::string shown = c.line.size() > 100 ? c.line.substr(0, 100) + "..." : c.line;
      EXPECT_EQ(m.substr(nl + 1), std::string(msg::AT_INPUT_LINE) +
                                      std::to_string(testing::file_line_of(c.index)) + ": " + shown);
    }
  }
}

TEST(Input, EndOfFileAndUnopenableFile) {
  auto d = base_data_lines();
  d.pop_back();  // the last profile line is missing
  try {
    read(input_text(d) + "# trailing comment\n");
    ADD_FAILURE() << "no error";
  } catch (const TiraxError& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string(msg::ERR_EOF) + "\n" + msg::AFTER_INPUT_LINE +
                  "profile line 3 of 3 (index, depth, vp, vs, rho, etk, etm, alpha) after input line 27");
  }
  try {
    read("");
    ADD_FAILURE() << "no error";
  } catch (const TiraxError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(msg::ERR_EOF) + "\n" + msg::AFTER_INPUT_LINE +
                                         "receiver depths and surface switch");
  }
  try {
    read_input_file("/nonexistent/dir/x.inp");
    ADD_FAILURE() << "no error";
  } catch (const TiraxError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(msg::ERR_OPEN_INPUT) + "/nonexistent/dir/x.inp");
  }
}

}  // namespace
}  // namespace tirax
