#include "common/failure.hpp"

#include <ostream>

#include "common/messages.hpp"

namespace tirax {

Failure describe_failure(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const TiraxError& err) {
    return {err.exit_status(), err.what(), err.is_usage()};
  } catch (const std::exception& err) {
    return {EXIT_UNEXPECTED, std::string(msg::ERR_UNEXPECTED) + err.what(), false};
  } catch (...) {
    return {EXIT_UNEXPECTED, std::string(msg::ERR_UNEXPECTED) + msg::UNKNOWN_EXCEPTION, false};
  }
}

void print_failure(const Failure& f, std::ostream& out, std::ostream& err) {
  (f.usage ? err : out) << f.text << std::endl;
}

void raise_failure(const Failure& f) {
  if (f.usage) throw TiraxError::usage(f.text);
  throw TiraxError(f.text, f.status);
}

}  // namespace tirax
