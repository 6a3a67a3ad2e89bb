// The tirax-kernel tool prints, for an input file, exactly what the library computes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/input.hpp"
#include "kernels/tixkern.hpp"
#include "model/layers.hpp"
#include "model/rheology.hpp"
#include "wavenumber/jumps.hpp"

namespace tirax {
namespace {

// The tool is looked up in the directory of the binary named by TIRAX_BINARY, so both must be
// built into the same place.
std::string tool_path() {
  return (std::filesystem::path(TIRAX_BINARY).parent_path() / "tirax-kernel").string();
}

// Runs a command, returns its standard output and sets the exit status.
std::string run(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // On this path status keeps the caller's value; the tests preset it to -1 so that a failed start
  // does not pass for success.
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // This is the wait status rather than the plain exit code; it is 0 only for a normal exit with
  // code 0.
  status = pclose(p);
  return out;
}

const std::string kInput = std::string(TIRAX_SOURCE_DIR) + "/tests/e2e/cases/layered/input.inp";

TEST(KernelTool, PrintsTheLibraryKernelsAtFullPrecision) {
  struct Case {
    double zrec_km, zs_km;
    cplx s;
    bool elastic;
  };
  // Receiver above the source, below it, and at the same depth; only the first uses the coseismic
  // moduli.
  const Case cases[] = {{0.0, 5.0, cplx(0.0, 0.0), true},
                        {20.0, 5.0, cplx(1.0e-9, 3.0e-9), false},
                        {22.5, 22.5, cplx(2.0e-9, -1.0e-8), false}};
  const std::vector<double> ks = {1.0e-5, 3.0e-4, 2.0e-3};
  const RunParams par = read_input_file(kInput);
  auto model = std::make_unique<LayerModel>();
  std::ostringstream listing;
  ASSERT_EQ(discretize_model(build_gradient_layers(par), *model, listing), 0);
  for (const Case& c : cases) {
    std::ostringstream cmd;
    // 17 significant digits carry a double through text unchanged, so the tool parses the very s
    // and k used below and the results can be compared with EXPECT_EQ.
    cmd.precision(17);
    cmd << tool_path() << " " << kInput << " " << c.zrec_km << " " << c.zs_km << " "
        << c.s.real() << " " << c.s.imag() << (c.elastic ? " --elastic" : "");
    for (double k : ks) cmd << " " << k;
    int status = -1;
    const std::string out = run(cmd.str(), status);
    ASSERT_EQ(status, 0) << cmd.str();

    auto sub = std::make_unique<Sublayers>();
    build_sublayers(*model, c.zrec_km * 1000.0, c.zs_km * 1000.0, *sub);
    auto mod = std::make_unique<Moduli>();
    auto jumps = std::make_unique<Jumps>();
    complex_moduli(*model, c.s, c.elastic ? RunMode::coseismic : RunMode::relaxed, *mod);
    // Model layer that holds the receiver; its moduli are the reference medium for both rjumps and
    // tixkern.
    const int lref = sub->lsub[sub->lrec];
    sjumps(*model, *sub, *mod, 1.0, *jumps);
    rjumps(1.0, mod->la_c[lref], mod->mu_c[lref], *jumps);
    const KernelInput in{*model, *sub, *mod, *jumps, par.gfactor, par.buoymax, par.surfwater};
    auto ws = std::make_unique<KernelWorkspace>();
    Diagnostics diag;

    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("# k ep.U.re ep.U.im ep.sigma.re", 0), 0u);
    for (double k : ks) {
      ASSERT_TRUE(std::getline(lines, line)) << cmd.str();
      std::istringstream vals(line);
      double kk = 0;
      vals >> kk;
      EXPECT_EQ(kk, k);
      Kern want;
      tixkern(in, *ws, diag, k, mod->la_c[lref], mod->mu_c[lref], want);
      // A row is k followed by 32 complex entries as re im pairs, 65 numbers in all.
      for (int e = 0; e < 32; ++e) {
        double re = 0, im = 0;
        vals >> re >> im;
        EXPECT_EQ(re, want[e].real()) << cmd.str() << " k " << k << " entry " << e;
        EXPECT_EQ(im, want[e].imag()) << cmd.str() << " k " << k << " entry " << e;
      }
      // A missing number reads as 0 and could match a kernel entry that is 0, so the stream state
      // is checked too.
      EXPECT_FALSE(vals.fail());
    }
    // Three wavenumbers give exactly four lines, the header included.
    EXPECT_FALSE(std::getline(lines, line));
  }
}

TEST(KernelTool, RejectsBadArguments) {
  // In order: no arguments, no wavenumber, a negative wavenumber, a non-numeric one, and a
  // negative receiver depth.
  for (const std::string& args : {std::string(""), kInput + " 0 5 0 0", kInput + " 0 5 0 0 -1e-3",
                                 kInput + " 0 5 0 0 abc", kInput + " -1 5 0 0 1e-3"}) {
    int status = -1;
    // popen pipes only standard output, so standard error is merged in to find the usage text on
    // either stream.
    const std::string out = run(tool_path() + " " + args + " 2>&1", status);
    EXPECT_NE(status, 0) << args;
    EXPECT_NE(out.find("usage: tirax-kernel"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace tirax
