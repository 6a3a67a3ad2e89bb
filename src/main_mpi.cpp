// tirax-mpi: the program as an MPI job (mpirun -np P tirax-mpi [OPTIONS] [INPUT]).
#include <mpi.h>

#include <iostream>

#include "mpi/mpi_run.hpp"

int main(int argc, char** argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  const int status = tirax::mpi::run(argc, argv, std::cin, std::cout);
  MPI_Finalize();
  return status;
}
