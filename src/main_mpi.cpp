// tirax-mpi: the program as an MPI job (mpirun -np P tirax-mpi [OPTIONS] [INPUT]).
#include <mpi.h>

#include <cstdio>
#include <iostream>

#include "mpi/mpi_run.hpp"

int main(int argc, char** argv) {
  // Every console line goes out as soon as it is complete, also into a file or a pipe (a batch
  // job's log), as it does on a terminal: the same bytes, line-buffered.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  const int status = tirax::mpi::run(argc, argv, std::cin, std::cout);
  MPI_Finalize();
  return status;
}
