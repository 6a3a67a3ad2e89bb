#pragma once
// The whole run: its setup (driver/setup.hpp), the output files, the units of receiver and
// source depth computed on the threads of this process, the closing banner.
#include <cstdint>
#include <iosfwd>

#include "common/state.hpp"
#include "driver/collection.hpp"
#include "driver/tables.hpp"

namespace tirax {

struct Options;  // driver/options.hpp
struct RunSetup;  // driver/setup.hpp

// The output files of a run: created with their headers, the collection file with its run and
// layer records; closed at the end (both fatal, naming the file, when they fail).
struct OutputSet {
  TableSet tables;
  CollectionFile coll;
  void create(const RunSetup& setup);
  void close();
};

class RunLock;  // driver/runlock.hpp
struct ProgressStyle;  // driver/progress.hpp

// Opens the output files, with the lock of the output folder held: a fresh run records itself
// in the lock file and creates the files with their headers; a resumed run (opt.resume) first
// checks the files and prints what it keeps (driver/resume.hpp), then records itself, cuts the
// files back to the units kept and opens them to append. Returns the first unit to compute:
// the number of units when a resumed run finds nothing to do (no file is changed then).
std::int64_t open_output(const Options& opt, const RunSetup& setup, RunLock& lock,
                         OutputSet& files, std::ostream& out);

// The progress display that opt asks for: the log style with --progress, else the terminal
// style when standard error is a terminal.
ProgressStyle progress_style(const Options& opt);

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

}  // namespace tirax
