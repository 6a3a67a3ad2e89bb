#pragma once
// The setup of a run: the options of the command line, the input file and the checked layer
// model. The program and every rank of an MPI job make it with the same function from the same
// options, so that every process computes with every option that was given.
#include <ctime>
#include <iosfwd>
#include <string>

#include "common/method.hpp"
#include "common/state.hpp"

namespace tirax {

struct Options;  // driver/options.hpp

struct RunSetup {
  std::string inputfile;
  std::time_t start = 0;  // wall clock in whole seconds, taken when the input file name is known
  RunParams par;
  const Method* method = &DEFAULT_METHOD;  // chosen once from the options (method_for)
  LayerModel model;
  int threads = 1;  // computing threads of this process: --threads N, or every core it may use
};

// The run of `inputfile` with the options `opt`: reads and checks the input, applies every
// option (the computing method, the thread count), prints the method's console line and the
// model listing on `listing`, builds the layer model and makes the checks of the run against
// it. Fatal input errors throw TiraxError;
// nothing is written to the output directory.
RunSetup load_run(const Options& opt, const std::string& inputfile, std::ostream& listing);

// The start of the program's run on its console: the welcome banner, the input file name (asked
// for on `out` and read from `in` when `opt` has none), the start time, then load_run with the
// listing on `out`.
RunSetup start_run(const Options& opt, std::istream& in, std::ostream& out);

// All checks of an accepted input against its layer model, in this order: check_model_values,
// check_contrasts (model/feasibility.hpp), check_singular_geometry (wavenumber/feasibility.hpp),
// check_rheology_range (spectra/feasibility.hpp), check_buoyancy_growth (model/). Called after
// the model listing and before any output file exists; `method` sets the complex frequencies of
// the run.
void check_run(const RunParams& par, const Method& method, const LayerModel& model);

// The layer model of an accepted input, its listing (after the title line) on `listing`, and
// the checks made before any output exists.
void build_model(const RunParams& par, const Method& method, LayerModel& model,
                 std::ostream& listing);

}  // namespace tirax
