// tirax: Green's functions of a layered viscoelastic half-space under gravity.
#include <cstdio>
#include <exception>
#include <iostream>

#include "common/failure.hpp"
#include "driver/run.hpp"

int main(int argc, char** argv) {
  // Every console line goes out as soon as it is complete, also into a file or a pipe (a batch
  // job's log), as it does on a terminal: the same bytes, line-buffered.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  try {
    return tirax::run_tirax(argc, argv, std::cin, std::cout);
  } catch (...) {
    const tirax::Failure f = tirax::describe_failure(std::current_exception());
    tirax::print_failure(f, std::cout, std::cerr);
    return f.status;
  }
}
