#pragma once
// Console sink and the run-wide warning counter. Every warning line goes through warning(),
// which prints it and increases nwarn. A computation that may later run on its own thread gets
// its own Diagnostics so that nothing is shared.
#include <iostream>
#include <string>

namespace tirax {

struct Diagnostics {
  std::ostream* out = &std::cout;
  int nwarn = 0;

  void line(const std::string& text) { *out << text << '\n'; }
  void warning(const std::string& text) {
    *out << text << '\n';
    ++nwarn;
  }
};

}  // namespace tirax
