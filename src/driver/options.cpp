#include "driver/options.hpp"

#include <charconv>
#include <string_view>

#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {

namespace {

[[noreturn]] void usage_error(const char* what, std::string_view arg) {
  throw TiraxError::usage(std::string(what) + std::string(arg) + "\n" + msg::USAGE_HINT);
}

// A whole number 1..max in plain decimal digits; else the usage error `what` + max + the value.
int whole_number(std::string_view v, int max, const char* what) {
  int n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || v[0] == '+' || ec != std::errc() || end != v.data() + v.size() || n < 1 ||
      n > max)
    usage_error((std::string(what) + std::to_string(max) + ": ").c_str(), v);
  return n;
}

}  // namespace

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
        usage_error(msg::ERR_OPTION_AFTER_INPUT, arg);
      continue;
    }
    if (options_ended || !looks_like_option) {
      opt.inputfile = std::string(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      opt.action = Options::Action::Help;
      return opt;
    } else if (arg == "--accurate") {
      opt.accurate = true;
    } else if (arg == "--version") {
      opt.action = Options::Action::Version;
      return opt;
    } else if (arg == "--threads" || arg.starts_with("--threads=")) {
      std::string_view value;
      if (arg == "--threads") {
        if (i + 1 >= argc || argv[i + 1] == nullptr) usage_error(msg::ERR_THREADS_MISSING, "");
        value = argv[++i];
      } else {
        value = arg.substr(std::string_view("--threads=").size());
      }
      opt.threads = whole_number(value, THREADS_MAX, msg::ERR_THREADS_VALUE);
    } else if (arg == "--resume") {
      opt.resume = true;
    } else if (arg == "--progress") {
      opt.progress_sec = PROGRESS_DEFAULT_SEC;
    } else if (arg.starts_with("--progress=")) {
      opt.progress_sec = whole_number(arg.substr(std::string_view("--progress=").size()),
                                      PROGRESS_MAX_SEC, msg::ERR_PROGRESS_VALUE);
    } else {
      usage_error(msg::ERR_UNKNOWN_OPTION, arg);
    }
  }
  return opt;
}

std::string usage_text() { return msg::USAGE; }

std::string version_text() { return std::string("TIRAX ") + msg::VERSION + "\n"; }

}  // namespace tirax
