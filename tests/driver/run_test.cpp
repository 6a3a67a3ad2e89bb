// The whole program: console dialogue, the files it writes, and its fatal stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/console.hpp"
#include "driver/run.hpp"
#include "driver_test_util.hpp"

namespace tirax {
namespace {

namespace fs = std::filesystem;
using namespace tirax::testing;

struct InProcess {
  int status = -1;
  std::string console;
};

// Runs the program in this process on `input` written to dir/in.inp.
InProcess run_in(const fs::path& dir, const std::string& input) {
  const std::string path = (dir / "in.inp").string();
  write_file(path, input);
  std::string arg0 = "tirax", arg1 = path;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  std::istringstream in;
  std::ostringstream out;
  InProcess r;
  r.status = run_tirax(2, argv, in, out);
  r.console = out.str();
  return r;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream is(text);
  std::string l;
  while (std::getline(is, l)) v.push_back(l);
  return v;
}

std::vector<std::string> data_with(const fs::path& outdir, std::initializer_list<std::pair<int, std::string>> changes) {
  auto d = base_data_lines(outdir.string() + "/");
  for (const auto& [i, l] : changes) d[static_cast<std::size_t>(i)] = l;
  return d;
}

std::set<std::string> expected_file_names() {
  const char* roots[] = {"uz", "ur", "ut", "szz", "srr", "stt", "szr", "srt", "stz",
                         "tr", "tt", "rot", "gd", "gr"};
  const char* ext[] = {".ep", ".ss", ".ds", ".cl"};
  std::set<std::string> s;
  for (int t = 0; t < 4; ++t)
    for (int c = 0; c < 14; ++c) {
      const bool axial = t == 0 || t == 3;
      const bool vanishes = c == 2 || c == 7 || c == 8 || c == 10 || c == 11;  // Ut Srt Stz Tt Rot
      if (!(axial && vanishes)) s.insert(std::string(roots[c]) + ext[t]);
    }
  s.insert("grnfun.all");
  return s;
}

TEST(Run, WritesFortySixTablesWithHeadersAndBlocks) {
  TempDir tmp;
  const fs::path out = tmp.path / "out";
  fs::create_directories(out);
  const InProcess r = run_in(tmp.path, input_text(data_with(out, {})));
  ASSERT_EQ(r.status, 0);

  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, expected_file_names());
  EXPECT_EQ(names.size(), 47u);

  const auto t = read_lines(out / "uz.ss");
  ASSERT_EQ(t.size(), 27u + 2u * (6u + 2u));  // nzs = 2, nt = 3
  EXPECT_EQ(t[0], std::string(32, '#'));
  EXPECT_EQ(t[1], "# The input file used: " + (tmp.path / "in.inp").string());
  EXPECT_EQ(t[3], "# Greens function component: Uz (vertical displacement)         ");
  EXPECT_EQ(t[5], "# Source type: strike-slip (M12=M21=1*mue)        ");
  EXPECT_EQ(t[8], "      4  0.000000E+00  0.300000E+05    2.0000");
  // The receiver sits in the elastic top layer (vp 6, vs 3.46 km/s, rho 2700).
  EXPECT_EQ(t[11], " 0.000000E+00 0.325534E+11 0.323233E+11 0.270000E+04 0.000000E+00 0.000000E+00 0.100000E+01");
  EXPECT_EQ(t[14], "      2  0.500000D+04  0.100000D+05");
  EXPECT_EQ(t[17], "      3  0.3153600000000000E+08");
  EXPECT_EQ(t[26], "#  ...");
  EXPECT_EQ(t[27], std::string(33, '#'));
  EXPECT_EQ(t[28], "# the  1. source depth:");
  EXPECT_EQ(t[30].substr(0, 13), " 0.500000E+04");
  // Coseismic line (four E14.6 fields) and the decimal exponents; Uz of the strike-slip
  // vanishes on the axis (first distance 0).
  EXPECT_EQ(t[31].size(), 4u * 14u);
  EXPECT_EQ(t[31].substr(0, 14), "  0.000000E+00");
  EXPECT_EQ(t[32].substr(0, 3), " 0 ");
  EXPECT_EQ(t[36], "# the  2. source depth:");
  EXPECT_EQ(t[38].substr(0, 13), " 0.100000E+05");
  for (const auto& n : expected_file_names()) {
    if (n != "grnfun.all") {
      EXPECT_EQ(read_lines(out / n).size(), 43u) << n;
    }
  }

  // Console: banner, model listing, progress and the closing banner.
  const auto c = lines_of(r.console);
  ASSERT_GT(c.size(), 30u);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(c[static_cast<std::size_t>(i)].size(), 55u) << i;
    EXPECT_EQ(c[static_cast<std::size_t>(i)][0], ' ');
  }
  EXPECT_EQ(c[0], " " + std::string(54, '#'));
  EXPECT_EQ(c[19], " " + std::string(54, '#'));
  EXPECT_EQ(c[2], " #                  Welcome to                        #");
  EXPECT_EQ(c[20], std::string(55, ' '));
  EXPECT_EQ(c[21], " the multi-layered poroelastic model:");
  EXPECT_EQ(c[22].size(), 85u);  // listing header, then two model layers
  EXPECT_EQ(c[25], " Procedding zrec: 0");
  EXPECT_EQ(c[26], "");
  EXPECT_EQ(c[27], " Processing for the source at depth:   0.5000E+04 m.");
  // The spectral driver's sub-profile and frequency lines follow each source depth.
  EXPECT_EQ(c[28], " ===============================================");
  const auto second =
      std::find(c.begin(), c.end(), " Processing for the source at depth:   0.1000E+05 m.");
  ASSERT_NE(second, c.end());
  EXPECT_EQ(*(second - 1), "");
  ASSERT_GT(c.end() - second, 6);
  EXPECT_EQ(c[c.size() - 4], "#        End of computations with TIRAX        #");
  EXPECT_EQ(c[c.size() - 2].substr(0, 18), "#        Run time:");
}

// The accurate mode says so on the console (after the banner) and in line 5 of every table
// header; the headers keep their 27 lines and every other line, and the blocks their layout.
TEST(Run, AccurateModeIsRecordedOnTheConsoleAndInEveryHeader) {
  TempDir tmp;
  const fs::path out = tmp.path / "out", out_acc = tmp.path / "out_acc";
  fs::create_directories(out);
  fs::create_directories(out_acc);
  const InProcess plain = run_in(tmp.path, input_text(data_with(out, {{3, "1 365.0"}})));
  ASSERT_EQ(plain.status, 0);
  const std::string path = (tmp.path / "acc.inp").string();
  write_file(path, input_text(data_with(out_acc, {{3, "1 365.0"}})));
  std::string arg0 = "tirax", opt = "--accurate", arg1 = path;
  char* argv[] = {arg0.data(), opt.data(), arg1.data(), nullptr};
  std::istringstream in;
  std::ostringstream console;
  ASSERT_EQ(run_tirax(3, argv, in, console), 0);

  const auto c = lines_of(console.str()), p = lines_of(plain.console);
  EXPECT_EQ(c[21], msg::ACCURATE_MODE);
  EXPECT_EQ(c[22], " the multi-layered poroelastic model:");
  EXPECT_EQ(std::count(c.begin(), c.end(), std::string(msg::ACCURATE_MODE)), 1);
  EXPECT_EQ(std::count(p.begin(), p.end(), std::string(msg::ACCURATE_MODE)), 0);
  for (const auto& n : expected_file_names()) {
    if (n == "grnfun.all") continue;
    const auto a = read_lines(out_acc / n), b = read_lines(out / n);
    ASSERT_EQ(a.size(), b.size()) << n;
    EXPECT_EQ(b[4], "#(Okada solutions subtracted)") << n;
    EXPECT_EQ(a[4], "#(Okada solutions subtracted; accurate mode)") << n;
    for (std::size_t i = 0; i < 27; ++i) {
      if (i != 1 && i != 4) {
        EXPECT_EQ(a[i], b[i]) << n << " header line " << i + 1;
      }
    }
    for (std::size_t i = 27; i < a.size(); ++i) EXPECT_EQ(a[i].size(), b[i].size()) << n << " line " << i + 1;
  }
}

TEST(Run, ClosingBannerWithWarnings) {
  std::ostringstream ok, warned;
  closing_banner(ok, 0, 0);
  closing_banner(warned, 12, 3);
  EXPECT_EQ(ok.str(),
            std::string(48, '#') + "\n"
            "#                                              #\n"
            "#        End of computations with TIRAX        #\n"
            "#                                              #\n"
            "#        Run time:          0 sec              #\n" +
                std::string(48, '#') + "\n");
  EXPECT_EQ(warned.str(),
            std::string(48, '#') + "\n"
            "#        Run time:         12 sec              #\n"
            "   Sorry, there have been         3 warnings.    \n"
            "           Results may be inaccurate!           \n" +
                std::string(48, '#') + "\n");
}

// Little-endian readers for the collection file.
std::int32_t i32_at(const std::string& b, std::size_t off) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(k)]);
  return static_cast<std::int32_t>(v);
}
double f64_at(const std::string& b, std::size_t off) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(k)]);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

TEST(Run, CollectionFileSizeFollowsTheLayout) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> changes;
    long nzrec, nzs, nr, nt, nlay;
  };
  const std::string hs = "1  0.0  6.0  3.46  2700.0  0.0  0.0  1.0";
  const Case cases[] = {
      {"base", {}, 1, 2, 4, 3, 2},
      {"three receivers, odd nt", {{0, "0 2 1 0"}, {3, "5 100"}}, 3, 2, 4, 5, 2},
      {"no receiver depth (zero step)", {{0, "0 2 0 0"}}, 0, 2, 4, 3, 2},
      // (2 - 0)/(-1) + 1 = -1 receiver depths: stored as 0, so that the size formula holds.
      {"negative receiver count", {{0, "0 2 -1 0"}}, 0, 2, 4, 3, 2},
      {"smallest run", {{1, "1 10 10 1"}, {2, "1 5 5"}, {3, "1 10"}, {10, "1"}, {11, hs}}, 1, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path out = tmp.path / "out";
    fs::create_directories(out);
    auto d = data_with(out, {});
    for (const auto& [i, l] : c.changes) d[static_cast<std::size_t>(i)] = l;
    if (c.nlay == 1) d.resize(12);
    ASSERT_EQ(run_in(tmp.path, input_text(d)).status, 0);
    const long want = 84 + 56 * c.nlay + c.nzrec * (56 + c.nzs * (60 + 34 * c.nr * (4 * c.nt + 8)));
    EXPECT_EQ(static_cast<long>(fs::file_size(out / "grnfun.all")), want);
    EXPECT_EQ(i32_at(read_file(out / "grnfun.all"), 52), c.nzrec);  // nzrec of the run record
    if (c.nlay == 1) {
      EXPECT_EQ(want, 664);
    }
    // The text tables hold the first receiver depth only.
    EXPECT_EQ(read_lines(out / "gr.cl").size(), 27u + (c.nzrec > 0 ? c.nzs * (6u + c.nt - 1) : 0u));
  }
}

TEST(Run, CollectionFileFieldOffsets) {
  TempDir tmp;
  const fs::path out = tmp.path / "out";
  fs::create_directories(out);
  ASSERT_EQ(run_in(tmp.path, input_text(data_with(out, {{0, "0 2 1 1"}, {3, "5 100"}}))).status, 0);
  const std::string b = read_file(out / "grnfun.all");
  // Run record: int32 and float64 fields without padding.
  EXPECT_EQ(i32_at(b, 0), 2);        // nlay
  EXPECT_EQ(i32_at(b, 4), 4);        // nr
  EXPECT_EQ(f64_at(b, 8), 0.0);      // r1
  EXPECT_EQ(f64_at(b, 16), 30000.0); // r2
  EXPECT_EQ(f64_at(b, 24), 2.0);     // samp_ratio
  EXPECT_EQ(i32_at(b, 32), 2);       // nzs
  EXPECT_EQ(f64_at(b, 36), 5000.0);  // zs1
  EXPECT_EQ(f64_at(b, 44), 10000.0); // zs2
  EXPECT_EQ(i32_at(b, 52), 3);       // nzrec
  EXPECT_EQ(f64_at(b, 56), 0.0);     // zrec1
  EXPECT_EQ(f64_at(b, 64), 2000.0);  // zrec2
  EXPECT_EQ(i32_at(b, 72), 5);       // nt
  EXPECT_EQ(f64_at(b, 76), 100.0 * 86400.0);
  // Layer records: 20 km elastic layer, the half-space last with thickness 0.
  EXPECT_EQ(f64_at(b, 84), 20000.0);
  EXPECT_EQ(f64_at(b, 84 + 24), 2700.0);             // rho of layer 1
  EXPECT_EQ(f64_at(b, 84 + 56), 0.0);               // half-space thickness
  EXPECT_EQ(f64_at(b, 84 + 56 + 48), 0.5);           // its alpha
  // Receiver records of depths 0, 1 and 2 km, each followed by two source depths.
  const std::size_t per_source = 60 + 34 * 4 * (4 * 5 + 8);
  for (int i = 0; i < 3; ++i) {
    const std::size_t rec = 84 + 2 * 56 + static_cast<std::size_t>(i) * (56 + 2 * per_source);
    EXPECT_EQ(f64_at(b, rec), 1000.0 * i);
    EXPECT_EQ(f64_at(b, rec + 24), 2700.0);  // rho of the receiver's layer
    for (int j = 0; j < 2; ++j) {
      const std::size_t src = rec + 56 + static_cast<std::size_t>(j) * per_source;
      EXPECT_EQ(i32_at(b, src), 3);                    // M = (nt + 1) / 2
      EXPECT_EQ(f64_at(b, src + 4), 5000.0 * (j + 1)); // zs
      EXPECT_EQ(f64_at(b, src + 4 + 8), f64_at(b, 84 + 8));  // la of the source layer
    }
  }
}

TEST(Run, AsksForTheFileNameWithoutArgument) {
  TempDir tmp;
  const fs::path out = tmp.path / "out";
  fs::create_directories(out);
  write_file(tmp.path / "in.inp", input_text(data_with(out, {})));
  std::string arg0 = "tirax";
  char* argv[] = {arg0.data(), nullptr};
  std::istringstream in("  " + (tmp.path / "in.inp").string() + "  \n");
  std::ostringstream con;
  EXPECT_EQ(run_tirax(1, argv, in, con), 0);
  const auto c = lines_of(con.str());
  EXPECT_EQ(c[21], std::string(msg::PROMPT_INPUT) + " the multi-layered poroelastic model:");
  EXPECT_EQ(read_lines(out / "uz.ep")[1], "# The input file used: " + (tmp.path / "in.inp").string());
  std::istringstream empty("");
  EXPECT_THROW(run_tirax(1, argv, empty, con), TiraxError);
  // A name with a blank opens that file; the table headers show it up to the blank.
  const fs::path blank = tmp.path / "my run.inp";
  fs::copy_file(tmp.path / "in.inp", blank);
  std::istringstream typed(blank.string() + "\n");
  EXPECT_EQ(run_tirax(1, argv, typed, con), 0);
  EXPECT_EQ(read_lines(out / "gr.cl")[1], "# The input file used: " + (tmp.path / "my").string());
}

TEST(Run, OutputFilesThatCannotBeWrittenAreFatal) {
  struct Case {
    const char* what;
    std::string outdir;     // relative to the temporary folder
    std::string link;       // file name linked to /dev/full ("" = none)
    std::string message;    // expected message, file relative to the temporary folder
  };
  const Case cases[] = {
      {"missing directory", "missing", "", std::string(msg::ERR_CREATE_OUTPUT) + "missing/uz.ep"},
      {"path through a regular file", "plain", "", std::string(msg::ERR_CREATE_OUTPUT) + "plain/uz.ep"},
      {"full disk under a table", "out", "uz.ep", std::string(msg::ERR_WRITE_OUTPUT) + "out/uz.ep"},
      {"full disk under the collection file", "out", "grnfun.all", std::string(msg::ERR_WRITE_OUTPUT) + "out/grnfun.all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    fs::create_directories(tmp.path / "out");
    write_file(tmp.path / "plain", "a regular file");
    if (!c.link.empty()) fs::create_symlink("/dev/full", tmp.path / "out" / c.link);
    try {
      run_in(tmp.path, input_text(data_with(tmp.path / c.outdir, {})));
      ADD_FAILURE() << "no error";
    } catch (const TiraxError& e) {
      // The message names the file with the directory as given in the input.
      std::string m = e.what();
      const std::string prefix = tmp.path.string() + "/";
      const std::size_t at = m.find(prefix);
      ASSERT_NE(at, std::string::npos) << m;
      m.erase(at, prefix.size());
      EXPECT_EQ(m, c.message);
    }
  }
}

// Bad inputs through the executable: the message, a non-zero exit status and an output
// folder left exactly as it was.
TEST(Run, BadInputsStopBeforeAnyOutput) {
  struct Case {
    const char* what;
    int index;  // data line replaced; -1: drop the last line; -2: no input file
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"sampling ratio", 1, "4 0 30 0.5", msg::ERR_SAMP_RATIO},
      {"too many distances", 1, "402 0 30 1", msg::ERR_NR_MAX},
      {"no source depth", 2, "0 5 10", msg::ERR_NZS},
      {"too many source depths", 2, "51 5 10", msg::ERR_NZS_MAX},
      {"time window", 3, "3 -1", msg::ERR_TWINDOW},
      {"time samples", 3, "0 365", msg::ERR_NT},
      {"too many time samples", 3, "2049 365", msg::ERR_NT_MAX},
      {"blank output directory", 6, "' '", msg::ERR_OUTDIR},
      {"too many profile lines", 10, "101", msg::ERR_LMAX},
      {"no profile line", 10, "0", msg::ERR_NPROF},
      {"alpha", 13, "3 20.0 8.0 4.5 3300.0 1.0e18 1.0e19 2", msg::ERR_ALPHA},
      {"vp/vs", 13, "3 20.0 6.0 4.5 3300.0 1.0e18 1.0e19 0.5", msg::ERR_VPVS},
      {"negative receiver depth", 0, "-1 0 1 1", msg::ERR_NEG_ZREC},
      {"word for a number", 2, "two 5 10", std::string(msg::ERR_BAD_INTEGER) + "two\" (value 1)"},
      {"trailing garbage", 4, "1.5x", std::string(msg::ERR_BAD_REAL) + "1.5x\" (value 1)"},
      {"too few values", 3, "3", std::string(msg::ERR_TOO_FEW) + "2 needed, 1 found: number of time samples, time window)"},
      {"over-long line", 5, "1.0" + std::string(200, ' '), msg::ERR_LINE_LONG},
      {"end of file", -1, "", msg::ERR_EOF},
      {"missing input file", -2, "", std::string(msg::ERR_OPEN_INPUT) + "in.inp"},
      {"layer overflow", 12, "2 20.0 3.0 0.5 2700.0 0 0 1", msg::ERR_LMAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    fs::create_directories(tmp.path / "out");
    write_file(tmp.path / "out" / "uz.ep", "results of an earlier run\n");
    auto d = base_data_lines("./out/");
    if (c.index >= 0) d[static_cast<std::size_t>(c.index)] = c.line;
    if (c.index == -1) d.pop_back();
    if (c.what == std::string("layer overflow")) {
      // Profile points alternating between very different vp: some 40 layers per pair.
      d.resize(11);
      d[10] = "5";
      for (int i = 0; i < 5; ++i) {
        d.push_back(std::to_string(i + 1) + " " + std::to_string(5 * i) + " " +
                    (i % 2 ? "9.0" : "3.0") + " 0.5 2700 0 0 1");
      }
    }
    if (c.index != -2) write_file(tmp.path / "in.inp", input_text(d));
    const auto before = snapshot(tmp.path);
    const ProcessResult r = run_binary(tmp.path, "in.inp");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("\n" + c.message + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(snapshot(tmp.path), before);
  }
}

TEST(Run, ExecutableEndsNormallyAndOverwritesEarlierResults) {
  TempDir tmp;
  fs::create_directories(tmp.path / "out");
  write_file(tmp.path / "out" / "uz.ep", std::string(100000, '~'));
  write_file(tmp.path / "in.inp", input_text(base_data_lines("./out/")));
  const ProcessResult r = run_binary(tmp.path, "in.inp");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("End of computations with TIRAX"), std::string::npos);
  const std::string t = read_file(tmp.path / "out" / "uz.ep");
  EXPECT_EQ(t.find('~'), std::string::npos);
  EXPECT_LT(t.size(), 100000u);
  EXPECT_EQ(t.substr(0, 33), std::string(32, '#') + "\n");
}

// Into a file the console goes line by line as on a terminal: a batch job's log holds every
// line printed so far, even when the job is killed. A run killed the moment its output files
// appear (after the model listing, long before its first unit is written) has left the banner
// and the model listing in its log, the same bytes as an uninterrupted run's. --progress adds
// whole progress lines on standard error every interval.
TEST(ConsoleSlow, LogFileHoldsEveryLinePrintedAndProgressLinesWhileTheRunGoesOn) {
  TempDir tmp;
  // 512 time samples: the run lasts a few seconds (at least one progress interval) also on a
  // fast, idle machine.
  write_file(tmp.path / "in.inp",
             input_text(buried_receivers_lines("8  10.0  100.0  1.0", "3  2.0  8.0", 512)));
  fs::create_directories(tmp.path / "out");
  const std::vector<std::string> args = {TIRAX_BINARY, "--threads", "1", "--progress=1", "in.inp"};
  ASSERT_EQ(wait_program(spawn_program(tmp.path, args, "full")), 0);
  const std::string full = read_file(tmp.path / "full.out");
  const std::string err = read_file(tmp.path / "full.err");
  ASSERT_FALSE(err.empty()) << "no progress line";
  const std::string first = err.substr(0, err.find('\n'));
  EXPECT_TRUE(std::regex_match(first, std::regex("progress after [0-9]+ s: zrec [12]/2  zs [123]/3 .*"
                                                  "[0-9]+% done.*")))
      << err;
  EXPECT_EQ(err.back(), '\n');

  fs::remove_all(tmp.path / "out");
  fs::create_directories(tmp.path / "out");
  const Spawned s = spawn_program(tmp.path, args, "killed");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(tmp.path / "out" / "grnfun.all") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(s.pid, SIGKILL);
  ASSERT_EQ(wait_program(s), -SIGKILL);
  const std::string log = read_file(s.out);
  EXPECT_NE(log.find(msg::MODEL_TITLE), std::string::npos) << log;
  EXPECT_EQ(log.find(msg::PROCESSING_SOURCE), std::string::npos) << "killed too late";
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  EXPECT_EQ(full.compare(0, log.size(), log), 0) << log;
}

}  // namespace
}  // namespace tirax
