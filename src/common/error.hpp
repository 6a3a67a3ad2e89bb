#pragma once
// The one exception type of TIRAX. A fatal condition anywhere in the library throws
// TiraxError carrying the exact console message; only main() prints it and exits non-zero.
#include <stdexcept>
#include <string>

namespace tirax {

class TiraxError : public std::runtime_error {
 public:
  explicit TiraxError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tirax
