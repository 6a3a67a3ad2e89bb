// tirax-killing: the program, killed with SIGKILL from inside at a chosen write to its output
// files, for the tests of resumed runs.
//
//   tirax-killing DIR N PERCENT [tirax options] INPUT
//
// Kills itself at the N-th write to a file below DIR after PERCENT percent of its bytes
// (write_killer.hpp). N = 0: no kill; the run ends normally and the count of writes is printed
// on standard error as "tirax-killing: writes C". Everything else is the tirax program.
#include <cstdio>
#include <exception>
#include <iostream>
#include <vector>

#include "common/failure.hpp"
#include "driver/run.hpp"
#include "write_killer.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: tirax-killing DIR N PERCENT [tirax options] INPUT\n";
    return 2;
  }
  if (!plan_kill(argv[1], argv[2], argv[3])) {
    std::cerr << "tirax-killing: no folder " << argv[1] << "\n";
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::vector<char*> args = {argv[0]};
  for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  int status;
  try {
    status = tirax::run_tirax(static_cast<int>(args.size()) - 1, args.data(), std::cin, std::cout);
  } catch (...) {
    const tirax::Failure f = tirax::describe_failure(std::current_exception());
    tirax::print_failure(f, std::cout, std::cerr);
    status = f.status;
  }
  std::cerr << "tirax-killing: writes " << writes_counted() << std::endl;
  return status;
}
