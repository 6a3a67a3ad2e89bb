// tirax: Green's functions of a layered viscoelastic half-space under gravity.
#include <exception>
#include <iostream>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/run.hpp"

int main(int argc, char** argv) {
  try {
    return tirax::run_tirax(argc, argv, std::cin, std::cout);
  } catch (const tirax::TiraxError& e) {
    // A usage error concerns the command line, not the run: it goes to standard error like any
    // command-line tool's; the messages of a run are the last lines of its console.
    (e.exit_status() == tirax::EXIT_USAGE ? std::cerr : std::cout) << e.what() << std::endl;
    return e.exit_status();
  } catch (const std::exception& e) {
    std::cout << tirax::msg::ERR_UNEXPECTED << e.what() << std::endl;
    return tirax::EXIT_UNEXPECTED;
  }
}
