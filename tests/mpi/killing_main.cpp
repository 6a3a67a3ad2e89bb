// tirax-mpi-killing: tirax-mpi whose rank 0 kills itself with SIGKILL at a chosen write to the
// output files (write_killer.hpp), for the test of a resumed MPI job:
//
//   mpirun -np P tirax-mpi-killing DIR N PERCENT [tirax options] INPUT
//
// The launcher then ends the other ranks, as it does when a node of a job goes down. N = 0: no
// kill; rank 0 prints the count of writes on standard error as "tirax-killing: writes C".
#include <mpi.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "mpi/mpi_run.hpp"
#include "write_killer.hpp"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (argc < 4 || (rank == 0 && !plan_kill(argv[1], argv[2], argv[3]))) {
    if (rank == 0) std::cerr << "usage: tirax-mpi-killing DIR N PERCENT [tirax options] INPUT\n";
    MPI_Finalize();
    return 2;
  }
  std::vector<char*> args = {argv[0]};
  for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  const int status = tirax::mpi::run(static_cast<int>(args.size()) - 1, args.data(), std::cin, std::cout);
  if (rank == 0) std::cerr << "tirax-killing: writes " << writes_counted() << std::endl;
  MPI_Finalize();
  return status;
}
