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
    std::cout << e.what() << std::endl;
    return 1;
  } catch (const std::exception& e) {
    std::cout << tirax::msg::ERR_UNEXPECTED << e.what() << std::endl;
    return 2;
  }
}
