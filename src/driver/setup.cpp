#include "driver/setup.hpp"

#include <istream>
#include <ostream>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/console.hpp"
#include "driver/input.hpp"
#include "driver/options.hpp"
#include "driver/scheduler.hpp"
#include "model/feasibility.hpp"
#include "model/layers.hpp"
#include "spectra/feasibility.hpp"
#include "wavenumber/feasibility.hpp"

namespace tirax {
namespace {

std::string input_file_name(const Options& opt, std::istream& in, std::ostream& out) {
  if (opt.inputfile) return *opt.inputfile;
  out << msg::PROMPT_INPUT << std::flush;
  std::string name;
  if (!std::getline(in, name)) throw TiraxError(msg::ERR_NO_INPUT_NAME);
  if (!name.empty() && name.back() == '\r') name.pop_back();
  // Blanks around the typed name carry no meaning.
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) throw TiraxError(msg::ERR_NO_INPUT_NAME);
  name.erase(0, first);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

RunSetup load_run(const Options& opt, const std::string& inputfile, std::ostream& listing) {
  RunSetup setup;
  setup.inputfile = inputfile;
  setup.threads = opt.threads > 0 ? opt.threads : available_cores();
  setup.par = read_input_file(inputfile);
  setup.method = &method_for(opt.accurate);
  if (setup.method->console_note) listing << setup.method->console_note << '\n';
  build_model(setup.par, *setup.method, setup.model, listing);
  return setup;
}

RunSetup start_run(const Options& opt, std::istream& in, std::ostream& out) {
  welcome_banner(out);
  const std::string name = input_file_name(opt, in, out);
  const std::time_t start = std::time(nullptr);
  RunSetup setup = load_run(opt, name, out);
  setup.start = start;
  return setup;
}

void check_run(const RunParams& par, const Method& method, const LayerModel& model) {
  check_model_values(model);
  check_contrasts(par, model);
  check_singular_geometry(par, model);
  check_rheology_range(par, method, model);
  check_buoyancy_growth(par, model);
}

void build_model(const RunParams& par, const Method& method, LayerModel& model,
                 std::ostream& listing) {
  // Layer model; nothing has been written to the output directory so far.
  const GradientLayers grad = build_gradient_layers(par);
  listing << ' ' << msg::MODEL_TITLE << '\n';
  if (discretize_model(grad, model, listing) != 0) throw TiraxError(msg::ERR_LMAX);
  check_run(par, method, model);
}

}  // namespace tirax
