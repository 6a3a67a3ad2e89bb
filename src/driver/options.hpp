#pragma once
// The command line of tirax: options first, then the input file name.
//
//   tirax [OPTIONS] [INPUT]
//
// Without INPUT the program asks for the file name on the console. An argument that starts
// with "-" before the input file is an option ("--" ends the options, so that a file whose name
// starts with "-" can be given); arguments after the input file name are ignored, except that an
// option there is a usage error (it would otherwise be silently lost).
#include <optional>
#include <string>

namespace tirax {

// Largest thread count accepted by --threads.
inline constexpr int THREADS_MAX = 1024;

struct Options {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  std::optional<std::string> inputfile;  // absent: asked for at the prompt
  int threads = 0;  // --threads N: threads of the computation; 0: every core the process may use
  // --accurate: the wavenumber taper shrinks with the accuracy and the time transform has no
  // damping bias, so that the tables approach the unsmoothed solution (ACCURATE_METHOD).
  bool accurate = false;
  // --resume: continue the run whose output files are in the output folder (driver/resume.hpp).
  bool resume = false;
  // --progress[=N]: a progress line on standard error every N seconds (0: none), for logs.
  int progress_sec = 0;
};

// Seconds between two progress lines of --progress without a value, and the largest value.
inline constexpr int PROGRESS_DEFAULT_SEC = 60;
inline constexpr int PROGRESS_MAX_SEC = 86400;

// Reads argv[1..argc-1]. An unknown option, an option after the input file name, a thread
// count that is not a whole number from 1 to THREADS_MAX, or a progress interval that is not
// one from 1 to PROGRESS_MAX_SEC, throws TiraxError with exit
// status EXIT_USAGE and a message that points to --help.
Options parse_command_line(int argc, char** argv);

// The text printed by --help: synopsis, options, exit codes and where the documentation is.
std::string usage_text();

// The text printed by --version.
std::string version_text();

}  // namespace tirax
