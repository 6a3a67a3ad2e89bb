#pragma once
// The whole run: banner, input, layer model, output files, the loops over receiver and source
// depths with the spectral computation, the closing banner.
#include <iosfwd>

#include "common/state.hpp"

namespace tirax {

// argv[1], when present, is the input file name; otherwise it is asked for on `out` and read
// from `in`. Console output goes to `out`. Returns 0 after a normal end; fatal conditions
// throw TiraxError (no output file is created when the input or the layer model is bad).
int run_tirax(int argc, char** argv, std::istream& in, std::ostream& out);

// Throws TiraxError when a time sample 1..nt of a written (source type, component) pair at a
// distance 0..nr-1 is not a finite number; zs (m) is named in the message. Called after the
// spectral computation of a source depth, before its blocks are written.
void check_finite_results(const GreenBuffer& grn, int nr, int nt, double zs);

}  // namespace tirax
