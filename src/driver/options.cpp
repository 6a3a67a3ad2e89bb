#include "driver/options.hpp"

#include <string_view>

#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {

Options parse_command_line(int argc, char** argv) {
  Options opt;
  bool options_ended = false;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view arg = argv[i];
    const bool looks_like_option = arg.size() > 1 && arg[0] == '-';
    if (opt.inputfile) {
      // The input file ends the command line; an option behind it is a mistake the user
      // should hear about rather than a setting that quietly does not apply.
      if (looks_like_option)
        throw TiraxError(std::string(msg::ERR_OPTION_AFTER_INPUT) + std::string(arg) + "\n" +
                             msg::USAGE_HINT,
                         EXIT_USAGE);
      continue;
    }
    if (options_ended || !looks_like_option) {
      opt.inputfile = std::string(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      opt.action = Options::Action::Help;
      return opt;
    } else if (arg == "--version") {
      opt.action = Options::Action::Version;
      return opt;
    } else {
      throw TiraxError(std::string(msg::ERR_UNKNOWN_OPTION) + std::string(arg) + "\n" +
                           msg::USAGE_HINT,
                       EXIT_USAGE);
    }
  }
  return opt;
}

std::string usage_text() { return msg::USAGE; }

std::string version_text() { return std::string("TIRAX ") + msg::VERSION + "\n"; }

}  // namespace tirax
