// tirax-kernel: prints the reduced wavenumber kernels of the four point sources for one receiver
// depth, one source depth, one complex frequency and a list of wavenumbers, with the model and
// the gravity settings of an input file. For debugging and cross-checks.
//
//   tirax-kernel INPUT ZREC_KM ZS_KM S_RE S_IM [--elastic] K1 [K2 ...]
//
// Depths in km, s in 1/s, k in 1/m. --elastic uses the elastic moduli (the coseismic case)
// whatever s. The reference medium is the model layer of the receiver at s, as in the wavenumber
// integration. Output: a "#" header line, then one line per k with k and the 32 kernels
// (source types ep, ss, ds, cl; components U, sigma, V, tau, W, T, Phi, g), real and imaginary
// part each, in %.17e. Warnings of the kernel routines go to standard error.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/input.hpp"
#include "kernels/tixkern.hpp"
#include "model/layers.hpp"
#include "model/rheology.hpp"
#include "wavenumber/jumps.hpp"

namespace {

bool parse_number(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

int usage() {
  std::cerr << tirax::msg::KERNEL_TOOL_USAGE << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tirax;
  std::vector<std::string> args(argv + 1, argv + argc);
  bool elastic = false;
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--elastic") {
      elastic = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  if (args.size() < 6) return usage();
  double zrec = 0, zs = 0, sre = 0, sim = 0;
  if (!parse_number(args[1].c_str(), zrec) || !parse_number(args[2].c_str(), zs) ||
      !parse_number(args[3].c_str(), sre) || !parse_number(args[4].c_str(), sim) || zrec < 0 ||
      zs < 0)
    return usage();
  std::vector<double> ks;
  for (std::size_t i = 5; i < args.size(); ++i) {
    double k = 0;
    if (!parse_number(args[i].c_str(), k) || !(k > 0)) return usage();
    ks.push_back(k);
  }

  try {
    const RunParams par = read_input_file(args[0]);
    auto model = std::make_unique<LayerModel>();
    std::ostringstream listing;  // the model listing is not part of this tool's output
    if (discretize_model(build_gradient_layers(par), *model, listing) != 0)
      throw TiraxError(msg::ERR_LMAX);
    auto sub = std::make_unique<Sublayers>();
    build_sublayers(*model, zrec * 1000.0, zs * 1000.0, *sub);
    if (sub->lrec < 0 || sub->lsrc < 0) return usage();

    auto mod = std::make_unique<Moduli>();
    auto jumps = std::make_unique<Jumps>();
    complex_moduli(*model, cplx(sre, sim), elastic ? RunMode::coseismic : RunMode::relaxed, *mod);
    const int lref = sub->lsub[sub->lrec];
    sjumps(*model, *sub, *mod, 1.0, *jumps);
    rjumps(1.0, mod->la_c[lref], mod->mu_c[lref], *jumps);

    const KernelInput in{*model, *sub, *mod, *jumps, par.gfactor, par.buoymax, par.surfwater};
    auto ws = std::make_unique<KernelWorkspace>();
    Diagnostics diag;
    diag.out = &std::cerr;

    static const char* const src[4] = {"ep", "ss", "ds", "cl"};
    static const char* const comp[8] = {"U", "sigma", "V", "tau", "W", "T", "Phi", "g"};
    std::printf("# k");
    for (int t = 0; t < 4; ++t)
      for (int i = 0; i < 8; ++i) std::printf(" %s.%s.re %s.%s.im", src[t], comp[i], src[t], comp[i]);
    std::printf("\n");
    Kern kern;
    for (double k : ks) {
      tixkern(in, *ws, diag, k, mod->la_c[lref], mod->mu_c[lref], kern);
      std::printf("%.17e", k);
      for (const cplx& v : kern) std::printf(" %.17e %.17e", v.real(), v.imag());
      std::printf("\n");
    }
    return 0;
  } catch (const TiraxError& e) {
    std::cout << e.what() << std::endl;
    return 1;
  }
}
