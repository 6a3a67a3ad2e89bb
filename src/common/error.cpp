#include "common/error.hpp"

#include "common/messages.hpp"

namespace tirax {
namespace {

std::string printable(const std::string& s) {
  std::string o = s;
  for (char& ch : o) {
    const auto u = static_cast<unsigned char>(ch);
    if ((u < 0x20 && ch != '\t') || u == 0x7f) ch = '?';
  }
  return o;
}

}  // namespace

TiraxError input_line_error(const std::string& problem, int lineno, const std::string& text) {
  std::string shown = text;
  if (shown.size() > 100) shown = shown.substr(0, 100) + "...";
  return TiraxError(printable(problem) + "\n" + msg::AT_INPUT_LINE + std::to_string(lineno) +
                    ": " + printable(shown));
}

}  // namespace tirax
