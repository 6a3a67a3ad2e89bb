#pragma once
// The one exception type of TIRAX. A fatal condition anywhere in the library throws
// TiraxError carrying the exact console message and the exit status of the program; only
// main() prints it and exits (common/failure.hpp describes how).
#include <stdexcept>
#include <string>

namespace tirax {

// Exit status of the program: a normal end; a fatal error of the run (bad input, a file that
// cannot be written, a numerical stop); a usage error of the command line; an unexpected
// failure such as running out of memory. The last two share the status 2.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FATAL = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_UNEXPECTED = 2;

class TiraxError : public std::runtime_error {
 public:
  explicit TiraxError(const std::string& message, int status = EXIT_FATAL)
      : std::runtime_error(message), status_(status) {}
  // A mistake on the command line (exit status EXIT_USAGE): it concerns the command, not the
  // run, and is printed on standard error like any command-line tool's.
  static TiraxError usage(const std::string& message) {
    TiraxError e(message, EXIT_USAGE);
    e.usage_ = true;
    return e;
  }
  int exit_status() const { return status_; }
  bool is_usage() const { return usage_; }

 private:
  int status_;
  bool usage_ = false;
};

// A fatal problem of the input file: the problem, then the input line it concerns (its number
// and at most 100 characters of its text). Control characters (and DEL) of the texts are shown
// as "?", so that a line of binary garbage cannot disturb the console that shows the message.
TiraxError input_line_error(const std::string& problem, int lineno, const std::string& text);

}  // namespace tirax
