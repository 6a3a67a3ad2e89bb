#pragma once
// How a failed run ends: the exit status and the text the user reads. Every place that ends a
// run describes its failure with these functions: main, both roles of an MPI job, and a unit of
// work that failed on some thread or rank (its failure is kept and written at the unit's turn
// in the serial order, so it must survive the trip as text).
#include <exception>
#include <iosfwd>
#include <string>

#include "common/error.hpp"

namespace tirax {

struct Failure {
  int status = EXIT_FATAL;
  std::string text;    // the message exactly as printed, without the final line end
  bool usage = false;  // a usage error of the command line (printed on standard error)
};

// The program's own errors (TiraxError) carry their text and status; any other exception is an
// unexpected failure: msg::ERR_UNEXPECTED followed by what() (or by msg::UNKNOWN_EXCEPTION
// when it is no std::exception), exit status EXIT_UNEXPECTED.
Failure describe_failure(std::exception_ptr e);

// Prints the text and a line end, flushed: a usage error on `err`, any other failure on the
// console `out`, where it is the last line of the run.
void print_failure(const Failure& f, std::ostream& out, std::ostream& err);

// Throws the TiraxError that the failure describes (the same text, status and kind), so that
// the run ends where the failure is met and main() prints it as described.
[[noreturn]] void raise_failure(const Failure& f);

}  // namespace tirax
