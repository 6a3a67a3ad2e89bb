// tirax: Green's functions of a layered viscoelastic half-space under gravity.
#include <exception>
#include <iostream>

#include "common/failure.hpp"
#include "driver/run.hpp"

int main(int argc, char** argv) {
  try {
    return tirax::run_tirax(argc, argv, std::cin, std::cout);
  } catch (...) {
    const tirax::Failure f = tirax::describe_failure(std::current_exception());
    tirax::print_failure(f, std::cout, std::cerr);
    return f.status;
  }
}
