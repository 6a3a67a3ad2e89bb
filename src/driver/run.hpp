#pragma once
// The whole run: banner, input, layer model, output files, the loops over receiver and source
// depths with the spectral computation, the closing banner.
#include <ctime>
#include <iosfwd>
#include <string>

#include "common/state.hpp"
#include "driver/collection.hpp"
#include "driver/tables.hpp"

namespace tirax {

struct Options;  // driver/options.hpp

// The steps of a run, for the program and for the distributed one.

// What the start of a run leaves: the input file name, the time the run started (whole seconds,
// taken when the name is known), the run parameters and the layer model.
struct RunSetup {
  std::string inputfile;
  std::time_t start = 0;
  RunParams par;
  LayerModel model;
};

// Welcome banner, input file name (asked for when opt has none), input, model listing and the
// checks of the model: everything before the first output file. Fatal input errors throw.
RunSetup start_run(const Options& opt, std::istream& in, std::ostream& out);

// The layer model of an accepted input, its listing (after the title line) on `listing`, and
// the checks made before any output exists.
void build_model(const RunParams& par, LayerModel& model, std::ostream& listing);

// The output files of a run: created with their headers, the collection file with its run and
// layer records; closed at the end (both fatal, naming the file, when they fail).
struct OutputSet {
  TableSet tables;
  CollectionFile coll;
  void create(const RunParams& par, const LayerModel& model);
  void close();
};

// Closing banner with the run time and the warning count.
void end_run(const RunSetup& setup, int nwarn, std::ostream& out);

// The program as started with argv: reads the command line (options, then the input file
// name), prints the usage or the version when asked, otherwise runs. Console output goes to
// `out`; the file name is asked for on `out` and read from `in` when the command line has none.
// Returns EXIT_OK after a normal end; fatal conditions throw TiraxError (no output file is
// created when the input or the layer model is bad; a usage error carries EXIT_USAGE).
int run_tirax(int argc, char** argv, std::istream& in, std::ostream& out);

// The run itself, for options already read.
int run_tirax(const Options& opt, std::istream& in, std::ostream& out);

// Throws TiraxError when a time sample 1..nt of a written (source type, component) pair at a
// distance 0..nr-1 is not a finite number; zs (m) is named in the message. Called after the
// spectral computation of a source depth, before its blocks are written.
void check_finite_results(const GreenBuffer& grn, int nr, int nt, double zs);

}  // namespace tirax
