// libFuzzer target: arbitrary bytes as an input file, read and checked, and the layer model
// built from it — everything a run does before the first output file is created. Any input
// must end either in a normal return or in a TiraxError; a crash, a hang, a sanitizer report
// or any other exception is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/error.hpp"
#include "common/state.hpp"
#include "driver/input.hpp"
#include "model/layers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    tirax::RunParams par = tirax::read_input(in, "fuzz.inp");
    tirax::GradientLayers grad = tirax::build_gradient_layers(par);
    tirax::LayerModel model;
    std::ostringstream listing;
    if (tirax::discretize_model(grad, model, listing) != 0) return 0;
    tirax::Sublayers sub;
    for (int i = 0; i < par.nzrec && i < 4; ++i)
      for (int j = 0; j < par.nzs; ++j) tirax::build_sublayers(model, par.zrec(i), par.zs(j), sub);
  } catch (const tirax::TiraxError&) {
  }
  return 0;
}
