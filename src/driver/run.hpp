#pragma once
// The whole run: banner, input, layer model, output files, the loops over receiver and source
// depths with the spectral computation, the closing banner.
#include <iosfwd>

#include "common/state.hpp"

namespace tirax {

struct Options;  // driver/options.hpp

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
