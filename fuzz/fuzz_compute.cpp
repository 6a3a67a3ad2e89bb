// libFuzzer target: every input file that the program accepts (the reader and every check made
// on the layer model) is run through a tiny version of the whole computation (fuzz/tiny_run.hpp:
// one source depth, three distances, a few bounded wavenumber integrations, the real spectral
// driver and time transform), and every number it produces must be finite. An accepted input
// that gives a NaN or an infinity anywhere, a fatal error during the computation, a crash, a
// sanitizer report or a hang is a finding: it must become a rejection before any output
// (tests/driver/hardening_test.cpp) or a documented finite behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/error.hpp"
#include "driver/input.hpp"
#include "driver/setup.hpp"
#include "model/layers.hpp"
#include "tiny_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tirax::RunParams par;
  tirax::LayerModel model;
  // Both computing methods (the command-line option --accurate), one per input length.
  const tirax::Method& method = tirax::method_for(size % 2 == 1);
  try {
    par = tirax::read_input(in, "fuzz.inp");
    const tirax::GradientLayers grad = tirax::build_gradient_layers(par);
    std::ostringstream listing;
    if (tirax::discretize_model(grad, model, listing) != 0) return 0;  // lmax overflow: fatal
    tirax::check_run(par, method, model);
  } catch (const tirax::TiraxError&) {
    return 0;  // rejected before any output: fine
  }
  try {
    tirax::tiny::tiny_run(par, method, model);
  } catch (const tirax::tiny::NonFinite& e) {
    std::fprintf(stderr, "accepted input gives a non-finite number (%s)\n", e.stage.c_str());
    std::abort();
  }
  // A TiraxError of the computation is not caught: libFuzzer reports it as a finding.
  return 0;
}
