// Robustness of a run against hand-edited, damaged or meaningless input, and against being
// killed: every bad input ends in a clear message that names the input line (or is read as
// the README documents), never in a crash, a hang or a table of NaN; a killed run leaves
// complete headers and the blocks it had finished. Inputs found by the fuzzer are kept here as
// regression cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "common/state.hpp"
#include "driver/input.hpp"
#include "driver/run.hpp"
#include "driver/setup.hpp"
#include "driver/tables.hpp"
#include "driver/units.hpp"
#include "driver_test_util.hpp"
#include "model/layers.hpp"
#include "tiny_run.hpp"

namespace tirax {
namespace {

namespace fs = std::filesystem;
using namespace tirax::testing;

RunParams read_text(const std::string& text) {
  std::istringstream in(text);
  return read_input(in, "test.inp");
}

// The error message of reading `text`, or "" when it is accepted.
std::string error_of(const std::string& text) {
  try {
    read_text(text);
  } catch (const TiraxError& e) {
    return e.what();
  }
  return "";
}

// The base file (one comment before each data line, data line i on file line 2i+2) with
// some data lines replaced.
std::string base_with(std::initializer_list<std::pair<int, std::string>> changes,
                      const std::string& outdir = "./out/") {
  auto d = base_data_lines(outdir);
  for (const auto& [i, l] : changes) d[static_cast<std::size_t>(i)] = l;
  return input_text(d);
}

std::string at_line(int lineno, const std::string& shown) {
  return std::string("\n") + msg::AT_INPUT_LINE + std::to_string(lineno) + ": " + shown;
}
std::string at_point(const std::string& zs, const std::string& zrec) {
  return std::string("\n") + msg::AT_SOURCE_POINT + zs + msg::AT_RECEIVER_POINT + zrec + " m";
}

// Damaged or unusual files: each stops with its message (first line and the line named) or is
// accepted. Messages never carry control characters, whatever the file holds.
TEST(Hardening, MalformedFilesEndInAClearMessage) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // the whole expected message; "" = accepted
  };
  const std::string eof_first = std::string(msg::ERR_EOF) + "\n" + msg::AFTER_INPUT_LINE;
  const std::string garbage = std::string("\x00\x01\x7f\xff\xfe", 5) + "garbage\x1b[2J";
  const std::string long_data = "0.05" + std::string(200, ' ') + "1";
  const Case cases[] = {
      {"empty file", "", eof_first + "receiver depths and surface switch"},
      // Only the space is a blank: a line holding a tab is a data line, without values here.
      {"comments and a line of a tab", "# one\n   # two\n\n\t\n",
       std::string(msg::ERR_TOO_FEW) + "4 needed, 0 found: receiver depths and surface switch)" +
           at_line(4, "\t")},
      {"only blank and comment lines", "# one\n   # two\n\n   \n",
       eof_first + "receiver depths and surface switch after input line 4"},
      {"binary garbage", garbage + "\n" + base_with({}),
       std::string(msg::ERR_TOO_FEW) + "4 needed, 1 found: receiver depths and surface switch)" +
           at_line(1, "???\xff\xfegarbage?[2J")},
      {"binary garbage between values", base_with({{4, std::string("0.05\0\x02", 6)}}),
       std::string(msg::ERR_BAD_REAL) + "0.05??\" (value 1)" + at_line(file_line_of(4), "0.05??")},
      {"binary without line ends", std::string(100000, '\0'),
       std::string(msg::ERR_LINE_LONG) + at_line(1, std::string(100, '?') + "...")},
      {"text without closing quote", base_with({{6, "\"./out/'"}}),
       std::string(msg::ERR_BAD_QUOTE) + "1)" + at_line(file_line_of(6), "\"./out/'")},
      {"quote never closed", base_with({{7, "'uz' 'ur' 'ut"}}),
       std::string(msg::ERR_BAD_QUOTE) + "3)" + at_line(file_line_of(7), "'uz' 'ur' 'ut")},
      {"huge number", base_with({{4, "1e400"}}),
       std::string(msg::ERR_NOT_FINITE) + "1e400\" (value 1)" + at_line(file_line_of(4), "1e400")},
      {"huge in metres", base_with({{2, "2 1e306 10"}}),
       std::string(msg::ERR_NOT_FINITE) + "1e306\" (value 2)" + at_line(file_line_of(2), "2 1e306 10")},
      {"huge integer", base_with({{3, "3000000000 365"}}),
       std::string(msg::ERR_NOT_FINITE) + "3000000000\" (value 1)" +
           at_line(file_line_of(3), "3000000000 365")},
      {"NaN", base_with({{5, "NaN"}}),
       std::string(msg::ERR_BAD_REAL) + "NaN\" (value 1)" + at_line(file_line_of(5), "NaN")},
      {"Inf", base_with({{5, "-inf"}}),
       std::string(msg::ERR_BAD_REAL) + "-inf\" (value 1)" + at_line(file_line_of(5), "-inf")},
      {"Infinity", base_with({{4, "Infinity"}}),
       std::string(msg::ERR_BAD_REAL) + "Infinity\" (value 1)" + at_line(file_line_of(4), "Infinity")},
      {"hexadecimal", base_with({{4, "0x1p-3"}}),
       std::string(msg::ERR_BAD_REAL) + "0x1p-3\" (value 1)" + at_line(file_line_of(4), "0x1p-3")},
      {"long data line", base_with({{4, long_data}}),
       std::string(msg::ERR_LINE_LONG) + at_line(file_line_of(4), long_data.substr(0, 100) + "...")},
      {"long comment line", "#" + std::string(100000, 'c') + "\n" + base_with({}), ""},
      // Found by the fuzzer: a sampling ratio of 2.1e190 makes the first distance step vanish
      // next to 0.1 km, so two distances were equal.
      {"distance steps vanish", base_with({{1, "4  0.1  30.0  2.1D190"}}),
       std::string(msg::ERR_DISTANCE_STEPS) + at_line(file_line_of(1), "4  0.1  30.0  2.1D190")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string m = error_of(c.text);
    EXPECT_EQ(m, c.message);
    for (char ch : m) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n' && ch != '\t');
  }
}

// An endless stream without line ends (a device such as /dev/zero given as the input file):
// the reader stops after the first 181 characters of the data line instead of reading on.
TEST(Hardening, EndlessLineStopsTheReader) {
  struct Endless : std::streambuf {
    char buf[4096] = {};
    long long served = 0;
    int_type underflow() override {
      served += static_cast<long long>(sizeof buf);
      setg(buf, buf, buf + sizeof buf);
      return traits_type::to_int_type(buf[0]);
    }
  } src;
  std::istream in(&src);
  try {
    read_input(in, "/dev/zero");
    ADD_FAILURE() << "no error";
  } catch (const TiraxError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(msg::ERR_LINE_LONG) + at_line(1, std::string(100, '?') + "..."));
  }
  EXPECT_LE(src.served, 4096);
}

// Line ends, separators and marks that must read exactly like the plain file.
TEST(Hardening, FileVariantsReadLikeThePlainFile) {
  const std::string plain = base_with({});
  auto replace_all = [](std::string s, const std::string& a, const std::string& b) {
    for (std::size_t p = s.find(a); p != std::string::npos; p = s.find(a, p + b.size())) s.replace(p, a.size(), b);
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"CR LF line ends", replace_all(plain, "\n", "\r\n")},
      {"CR line ends", replace_all(plain, "\n", "\r")},
      {"tabs between values", replace_all(replace_all(plain, "  ", "\t"), " ", "\t")},
      {"commas between values", replace_all(base_with({{1, "4,0.0,30.0,2.0"}, {13, "3,20.0,8.0,4.5,3300.0,1.0e18,1.0e19,0.5"}}), "' '", "','")},
      {"byte-order mark", "\xEF\xBB\xBF" + plain},
      {"no line end at the end", plain.substr(0, plain.size() - 1)},
      {"trailing blanks and surplus values", replace_all(plain, "\n", "   \n")},
      {"exponent letters D and E", base_with({{13, "3 20.0 8.0 4.5 3.3D3 1.0D18 1.0E19 0.5"}})},
      {"value that underflows reads as 0", base_with({{12, "2 20.0 6.0 3.46 2700.0 1e-400 0.0 1.0"}})},
  };
  const RunParams ref = read_text(plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunParams p;
    ASSERT_NO_THROW(p = read_text(c.text));
    EXPECT_EQ(p.nzrec, ref.nzrec);
    EXPECT_EQ(p.nr, ref.nr);
    for (int i = 0; i < ref.nr; ++i) EXPECT_EQ(p.r[static_cast<std::size_t>(i)], ref.r[static_cast<std::size_t>(i)]);
    EXPECT_EQ(p.nzs, ref.nzs);
    EXPECT_EQ(p.zs1, ref.zs1);
    EXPECT_EQ(p.nt, ref.nt);
    EXPECT_EQ(p.twindow, ref.twindow);
    EXPECT_EQ(p.outdir, ref.outdir);
    EXPECT_EQ(p.fileroot, ref.fileroot);
    ASSERT_EQ(p.nprof, ref.nprof);
    for (int i = 0; i < ref.nprof; ++i) {
      const auto& a = p.profile[static_cast<std::size_t>(i)];
      const auto& b = ref.profile[static_cast<std::size_t>(i)];
      EXPECT_EQ(a.depth, b.depth);
      EXPECT_EQ(a.la, b.la);
      EXPECT_EQ(a.mu, b.mu);
      EXPECT_EQ(a.rho, b.rho);
      EXPECT_EQ(a.etk, b.etk);
      EXPECT_EQ(a.etm, b.etm);
      EXPECT_EQ(a.alpha, b.alpha);
    }
  }
}

// Inputs that would make the computation meaningless stop before any file is touched, with a
// message that names the line. Through the executable: message, exit status, folder unchanged.
TEST(Hardening, MeaninglessModelsStopBeforeAnyOutput) {
  const std::string fluid = "0.0 1.5 0.0 1000.0 0 0 1";
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> changes;  // index 10 = nprof: profile rebuilt
    std::string message;
    int line;  // data index of the line named (-1: none)
    std::string tail = "";  // what follows the line named (model layers, depths)
  };
  const std::string layer1 = std::string("\n") + msg::WITH_MODEL_LAYER + "1";
  const std::string layer2 = std::string("\n") + msg::WITH_MODEL_LAYER + "2";
  const std::string layers12 = std::string("\n") + msg::WITH_MODEL_LAYERS + "1 and 2";
  const std::string maxwell = "1 0.0 6.0 3.46 2700.0 0.0 1.0e19 1.0";  // a Maxwell half-space
  const Case cases[] = {
      {"vs = 0 everywhere", {{10, "1"}, {11, "1 " + fluid}}, msg::ERR_FLUID_LAYER, 11},
      {"fluid half-space", {{13, "3 20.0 1.5 0.0 1000.0 0 0 1"}}, msg::ERR_FLUID_LAYER, 13},
      {"ocean layer fluid at both ends",
       {{11, "1 " + fluid}, {12, "2 4.0 1.5 0.0 1000.0 0 0 1"}}, msg::ERR_FLUID_LAYER, 12},
      {"zero density", {{12, "2 20.0 6.0 3.46 0.0 0 0 1"}}, msg::ERR_VPVS, 12},
      {"negative density", {{12, "2 20.0 1.0 3.46 -2700.0 0 0 1"}}, msg::ERR_DENSITY, 12},
      {"time step underflows", {{3, "2048 1e-310"}}, msg::ERR_TWINDOW_RANGE, 3},
      {"time window overflows", {{3, "3 1e305"}}, msg::ERR_TWINDOW_RANGE, 3},
      // 20460 df, the anti-alias corner, overflows (df = 3.9e303 Hz).
      {"frequencies overflow", {{3, "3 1e-309"}}, msg::ERR_TWINDOW_RANGE, 3},
      // The complex shear modulus of the Burgers half-space overflows at the highest complex
      // frequency (the run used to write the headers, then stop on NaN).
      {"window of 1e-300 days", {{3, "3 1e-300"}}, msg::ERR_RHEOLOGY_RANGE, 3, layer2},
      // Maxwell body, mu = 3.23e10 Pa, etm = 1e19 Pa s: mu (etm |s|)^2 passes 1.8e308 at a window
      // of 6.6e-132 days (accepted just inside: InputsJustInsideTheLimitsGiveFiniteNumbers).
      {"window just too short for etm", {{3, "3 5e-132"}, {10, "1"}, {11, maxwell}},
       msg::ERR_RHEOLOGY_RANGE, 3, layer1},
      // ... and for a window of a year at etm = 5.5e152 Pa s.
      {"etm just too large for the window", {{10, "1"}, {11, "1 0.0 6.0 3.46 2700.0 0.0 1.0e153 1.0"}},
       msg::ERR_RHEOLOGY_RANGE, 3, layer1},
      // A standard linear solid with alpha = 1e-120 and a tiny etk relaxes to 1e-109 Pa, 1e119
      // below the elastic layer above it.
      {"relaxed modulus far below the others", {{13, "3 20.0 8.0 4.5 3300.0 1.0e-100 0.0 1e-120"}},
       msg::ERR_MODULI_CONTRAST, 3, layers12},
      // 20 km of rho g/K = 4.9e-7 1/m: the buoyancy modes grow by exp(608) at a factor 6.2e4.
      {"gravity factor too large", {{5, "6.2e4"}}, msg::ERR_BUOYANCY_GROWTH, 5, layer1},
      {"vp/vs above 1e6", {{5, "0"}, {13, "3 20.0 4.6e6 4.5 3300.0 1.0e18 1.0e19 0.5"}},
       msg::ERR_VPVS_EXTREME, 13},
      {"densities and moduli 1e101 apart",
       {{5, "0"}, {11, "1 0.0 6.0 3.46 2.7e-98 0 0 1"}, {12, "2 20.0 6.0 3.46 2.7e-98 0 0 1"}},
       msg::ERR_PARAM_CONTRAST, -1, layers12},
      // A half-space 5.5e6 times softer than the layer above: its rho g/K is as much larger.
      {"buoyancy wavenumbers 5.5e6 apart", {{13, "3 20.0 0.00341 0.00192 3300.0 1.0e18 1.0e19 0.5"}},
       msg::ERR_BUOYANCY_CONTRAST, 5, layers12},
      {"source below the Earth's centre", {{2, "2 5.0 7000.0"}}, msg::ERR_DEPTH_RANGE, 2},
      {"receiver below the Earth's centre", {{0, "6400.0 6400.0 1.0 1"}}, msg::ERR_DEPTH_RANGE, 0},
      {"profile below the Earth's centre", {{13, "3 8000.0 8.0 4.5 3300.0 0 0 1"}}, msg::ERR_DEPTH_RANGE, 13},
      // On the source point in the viscoelastic layer below 20 km (an elastic receiver layer
      // is regular there: see the accepted inputs).
      {"source at the receiver, distance 0", {{0, "20.0 30.0 5.0 1"}, {2, "2 20.0 30.0"}},
       msg::ERR_SOURCE_AT_RECEIVER, -1, at_point("20000", "20000")},
      {"source at the receiver, one receiver and source depth",
       {{0, "25.0 25.0 1.0 1"}, {1, "2 0.0 10.0 1"}, {2, "1 25.0 25.0"}},
       msg::ERR_SOURCE_AT_RECEIVER, -1, at_point("25000", "25000")},
      // The depths differ in the last bit (4 x 1/3 km on both grids), the closed-form solution
      // takes them as equal: the run would stop at the fifth receiver depth with " Error in
      // tixwvint: anormal return from cdc3d0!" after 47 files.
      {"source at the receiver to rounding",
       {{0, "0.0 2.0 0.3 1"}, {1, "3 0.0 10.0 1.0"}, {2, "4 0.5 3.0"}, {10, "1"},
        {11, "1 0.0 6.0 3.46 2700.0 0.0 1.0e19 1.0"}},
       msg::ERR_SOURCE_AT_RECEIVER, -1, at_point("1333.3333333333335", "1333.3333333333333")},
      // A distance of 0.5 um is the axis for the closed-form solution.
      {"source at the receiver, distance below 1e-6 m", {{0, "20.0 30.0 5.0 1"}, {1, "4 5e-10 30.0 2.0"}, {2, "2 20.0 30.0"}},
       msg::ERR_SOURCE_AT_RECEIVER, -1, at_point("20000", "20000")},
      // Whatever the layer: one distance 0 at the source depth gives no smoothing length and no
      // centre distance, hence no wavenumber step.
      {"one distance 0 at the source depth", {{0, "5.0 5.0 1.0 1"}, {1, "1 0.0 0.0 1"}, {2, "1 5.0 5.0"}},
       msg::ERR_NO_LENGTH_SCALE, 1},
      // The same 5 um apart: a smoothing length of 0.5 um asks for wavenumbers beyond 1e10 1/m.
      {"one distance 0 next to the source depth", {{0, "0 0 1 1"}, {1, "1 0 0 1"}, {2, "1 5e-9 5e-9"}},
       msg::ERR_NO_LENGTH_SCALE, 1},
      // Found by the fuzzer (there 1e196 km): a distance so large that its square overflows
      // in the smoothing length, leaving no wavenumber step.
      {"distance beyond the antipode", {{1, "4 0.1 20016.0 2.0"}}, msg::ERR_DISTANCE_RANGE, 1},
      {"profile point above the surface", {{11, "1 -5.0 6.0 3.46 2700.0 0 0 1"}}, msg::ERR_NEG_PROFILE_DEPTH, 11},
      // Found by the fuzzer (there with a profile point 1e189 km above the surface): profile
      // values so large that the interpolation into model layers overflows.
      {"model values overflow", {{11, "1 0.0 6.0 3.46 1e300 0 0 1"}, {12, "2 6000.0 6.0 3.46 2700.0 0 0 1"}},
       msg::ERR_MODEL_NOT_FINITE, -1, std::string("\n") + msg::AT_MODEL_LAYER + "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    fs::create_directories(tmp.path / "out");
    write_file(tmp.path / "out" / "uz.ep", "results of an earlier run\n");
    auto d = base_data_lines("./out/");
    for (const auto& [i, l] : c.changes) d[static_cast<std::size_t>(i)] = l;
    if (d[10] == "1") d.resize(12);
    write_file(tmp.path / "in.inp", input_text(d));
    const auto before = snapshot(tmp.path);
    const ProcessResult r = run_binary(tmp.path, "in.inp");
    EXPECT_NE(r.status, 0);
    const std::string tail =
        (c.line >= 0 ? at_line(file_line_of(c.line), d[static_cast<std::size_t>(c.line)]) : "") + c.tail;
    const std::string expected = "\n" + c.message + tail + "\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    EXPECT_EQ(snapshot(tmp.path), before);
  }
}

// The limits of what is accepted: a fluid point grading into a solid one, a source 6000 km
// deep, a window of a tenth of a second or of a million days, a single distance 0 off the
// source depth, distance 0 at the source depth in an elastic layer. The runs end normally and every table value is a finite number.
TEST(Hardening, ExtremeButAcceptedInputsGiveFiniteTables) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> changes;
  };
  const Case cases[] = {
      {"fluid point grading into a solid", {{11, "1 0.0 1.5 0.0 1000.0 0 0 1"}}},
      {"source 6000 km deep", {{2, "1 6000.0 6000.0"}}},
      {"window of 0.1 s", {{3, "3 1.1574e-6"}}},
      {"window of a million days", {{3, "3 1.0e6"}}},
      {"one distance 0 below the source", {{0, "20.0 20.0 1.0 1"}, {1, "1 0.0 0.0 1"}}},
      // In an elastic receiver layer the output (layered minus homogeneous half-space) is
      // regular on the source point itself.
      {"distance 0 at the source depth, elastic layer", {{0, "5.0 5.0 1.0 1"}, {1, "3 0.0 30.0 1.0"}}},
      // Just inside the limits of the checks (their other sides: MeaninglessModelsStopBeforeAnyOutput).
      {"window of 1e-308 days, elastic model", {{3, "3 1e-308"}, {13, "3 20.0 8.0 4.5 3300.0 0 0 1"}}},
      {"vp/vs just below 1e6", {{5, "0"}, {13, "3 20.0 4.4e6 4.5 3300.0 1.0e18 1.0e19 0.5"}}},
      {"densities and moduli 1e99 apart",
       {{5, "0"}, {11, "1 0.0 6.0 3.46 2.7e-95 0 0 1"}, {12, "2 20.0 6.0 3.46 2.7e-95 0 0 1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    fs::create_directories(tmp.path / "out");
    auto d = base_data_lines("./out/");
    d[1] = "2 1.0 30.0 1.0";
    d[2] = "1 5.0 5.0";
    for (const auto& [i, l] : c.changes) d[static_cast<std::size_t>(i)] = l;
    write_file(tmp.path / "in.inp", input_text(d));
    const ProcessResult r = run_binary(tmp.path, "in.inp");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& [name, text] : snapshot(tmp.path / "out")) {
      if (name == "grnfun.all") continue;
      // The data after the 27 header lines: no "NaN", "Infinity" or "*****" overflow field.
      std::size_t p = 0;
      for (int l = 0; l < 27; ++l) p = text.find('\n', p) + 1;
      const std::string data = text.substr(p);
      EXPECT_EQ(data.find("NaN"), std::string::npos) << name;
      EXPECT_EQ(data.find("Infinity"), std::string::npos) << name;
      EXPECT_EQ(data.find('*'), std::string::npos) << name;
    }
  }
}

// Inputs just inside the limits that are slow to run in full (a tiny window makes the cut-off
// search run to 1024 frequencies; a smoothing length of 2 um many wavenumber samples): they
// pass every check and the tiny run of the compute fuzz target, which evaluates the coseismic
// response and the lowest and highest complex frequency of the run for real, gives finite
// numbers. (Each was also run in full once: finite tables.)
TEST(Hardening, InputsJustInsideTheLimitsGiveFiniteNumbers) {
  const std::string maxwell = "1 0.0 6.0 3.46 2700.0 0.0 1.0e19 1.0";
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> changes;
  };
  const Case cases[] = {
      {"window just long enough for etm", {{3, "3 1e-131"}, {10, "1"}, {11, maxwell}}},
      {"etm just small enough for the window", {{10, "1"}, {11, "1 0.0 6.0 3.46 2700.0 0.0 1.0e152 1.0"}}},
      {"buoyancy modes growing by exp(588)", {{5, "6.0e4"}}},
      {"buoyancy wavenumbers 3e5 apart", {{13, "3 20.0 0.01077 0.00606 3300.0 1.0e18 1.0e19 0.5"}}},
      {"smoothing length 2 um", {{0, "0 0 1 1"}, {1, "1 0 0 1"}, {2, "1 2e-8 2e-8"}}},
      {"source 1 mm below the receiver, elastic layer", {{0, "5 5 1 1"}, {1, "1 0 0 1"}, {2, "1 5.000001 5.000001"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = base_data_lines("./out/");
    d[1] = "2 1.0 30.0 1.0";
    d[2] = "1 5.0 5.0";
    for (const auto& [i, l] : c.changes) d[static_cast<std::size_t>(i)] = l;
    if (d[10] == "1") d.resize(12);
    try {
      const RunParams par = read_text(input_text(d));
      LayerModel model;
      std::ostringstream listing;
      ASSERT_EQ(discretize_model(build_gradient_layers(par), model, listing), 0);
      check_run(par, DEFAULT_METHOD, model);
      tiny::tiny_run(par, DEFAULT_METHOD, model);
    } catch (const TiraxError& e) {
      ADD_FAILURE() << e.what();
    } catch (const tiny::NonFinite& e) {
      ADD_FAILURE() << "not finite: " << e.stage;
    }
  }
}

TEST(Hardening, DirectoryAsInputFile) {
  TempDir tmp;
  fs::create_directories(tmp.path / "in.inp");
  try {
    read_input_file((tmp.path / "in.inp").string());
    ADD_FAILURE() << "no error";
  } catch (const TiraxError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(msg::ERR_INPUT_IS_DIR) + (tmp.path / "in.inp").string());
  }
  const ProcessResult r = run_binary(tmp.path, "in.inp");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(std::string("\n") + msg::ERR_INPUT_IS_DIR + "in.inp\n"), std::string::npos) << r.out;
}

// The check made on the results of a source depth before its blocks are written: any
// non-finite sample of a written pair stops the run; the pairs without a table and the unused
// double after an odd number of samples do not count.
TEST(Hardening, NonFiniteResultsStopTheRun) {
  const int nr = 2, nt = 3;
  auto grn = std::make_unique<GreenBuffer>();
  grn->allocate(nr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_NO_THROW(check_finite_results(*grn, nr, nt, 5000.0));
  packed_sample(grn->series(1, UT, EXPLOSION), 2) = nan;  // no table for this pair
  packed_sample(grn->series(0, GR, CLVD), nt + 1) = inf;  // the unused double of slot 2
  EXPECT_NO_THROW(check_finite_results(*grn, nr, nt, 5000.0));
  struct Case {
    int ir, c, t, n;
    double v;
  };
  const Case cases[] = {{1, UZ, EXPLOSION, 1, nan}, {0, ROT, DIP_SLIP, nt, -inf}, {1, GR, CLVD, 2, inf}};
  for (const auto& c : cases) {
    double& x = packed_sample(grn->series(c.ir, c.c, c.t), c.n);
    x = c.v;
    try {
      check_finite_results(*grn, nr, nt, 5000.0);
      ADD_FAILURE() << "no error for sample " << c.n;
    } catch (const TiraxError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(msg::ERR_NONFINITE_RESULT) + "\n" +
                                           msg::AT_SOURCE_DEPTH + "   0.5000E+04");
    }
    x = 0.0;
  }
}

// Offset just after each record of the collection file, for a run of nzs source depths, nr
// distances and nt samples: a file cut at any other place holds a torn record.
bool ends_on_record(std::size_t size, std::size_t head, int nzs, int nr, int nt) {
  const std::size_t data = static_cast<std::size_t>(nr) * (4 * static_cast<std::size_t>(nt) + 8);
  std::size_t pos = head;
  for (;;) {
    if (pos == size) return true;
    pos += 56;  // receiver record
    for (int j = 0; j < nzs; ++j) {
      if (pos == size) return true;
      pos += 60;  // source record
      for (int q = 0; q < 34; ++q) {
        if (pos == size) return true;
        pos += data;
      }
    }
    if (pos > size) return false;
  }
}

// A run killed with SIGKILL after its first block has appeared: every table keeps its complete
// header and is a prefix of the table of an uninterrupted run (so the finished blocks are
// intact), and the collection file holds the same bytes as the uninterrupted run and ends on
// a record boundary (or where the kill cut the write under way). Many receiver depths keep the run going after the text blocks are done.
TEST(Hardening, KilledRunKeepsHeadersAndFinishedBlocks) {
  TempDir tmp;
  const fs::path killed = tmp.path / "killed", full = tmp.path / "full";
  for (const auto& dir : {killed, full}) fs::create_directories(dir / "out");
  auto d = base_data_lines("./out/");
  d[1] = "2 1.0 30.0 1.0";
  d[2] = "3 5.0 15.0";
  d[0] = "0.0 3.0 0.001 1";  // 3001 receiver depths
  write_file(killed / "in.inp", input_text(d));
  d[0] = "0.0 0.0 1.0 1";  // the first receiver depth only: the same tables
  write_file(full / "in.inp", input_text(d));
  ASSERT_EQ(run_binary(full, "in.inp").status, 0);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(killed.c_str()) != 0) _exit(127);
    const int fd = open("console.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execl(TIRAX_BINARY, TIRAX_BINARY, "in.inp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait for the first complete block of uz.ss (27 header lines + 8 block lines).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    seen = fs::exists(killed / "out" / "uz.ss") && read_lines(killed / "out" / "uz.ss").size() >= 35;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(seen);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended before it was killed";

  const auto done = snapshot(full / "out");
  auto cut = snapshot(killed / "out");
  // The lock file stays behind: it marks the files as those of a run that was stopped.
  EXPECT_EQ(cut.erase("tirax.lock"), 1u);
  EXPECT_EQ(done.count("tirax.lock"), 0u);
  ASSERT_EQ(cut.size(), done.size());  // every file had been created
  for (const auto& [name, text] : done) {
    SCOPED_TRACE(name);
    const std::string& part = cut.at(name);
    if (name == "grnfun.all") {
      const std::size_t head = 84 + 56 * 2;  // the model has 2 layers
      ASSERT_GE(part.size(), head);
      // A write under way when the kill arrives may stop at a page boundary (the kernel checks
      // for a fatal signal between pages), cutting the record being written.
      EXPECT_TRUE(ends_on_record(part.size(), head, 3, 2, 3) || part.size() % 4096 == 0) << part.size();
      // Equal to the uninterrupted run except for nzrec (bytes 52..55) and zrec2 (64..71).
      const std::size_t n = std::min(part.size(), text.size());
      EXPECT_EQ(part.substr(0, 52), text.substr(0, 52));
      EXPECT_EQ(part.substr(56, 8), text.substr(56, 8));
      EXPECT_EQ(part.substr(72, n - 72), text.substr(72, n - 72));
      continue;
    }
    EXPECT_GE(std::count(part.begin(), part.end(), '\n'), 27);  // the complete header
    EXPECT_EQ(part, text.substr(0, part.size()));
  }
}

}  // namespace
}  // namespace tirax
