// tirax-mpi with a computation that stops on every rank but rank 0, as the closed-form point
// source does on a singular geometry: for the test of a failure on another rank. The other ranks
// fail after a second, while rank 0, computing slowly (a pause before each sub-profile), is still
// at work on a later unit: its computing thread then goes on reading the Bessel table and the
// model while the failure ends the job.
#include <mpi.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "common/context.hpp"
#include "common/error.hpp"
#include "common/messages.hpp"
#include "mpi/mpi_run.hpp"
#include "spectra/tixspec.hpp"

int main(int argc, char** argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  auto compute = [rank](tirax::SpectralContext& ctx, int isp, int ir1, int ir2) {
    if (rank != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      throw tirax::TiraxError(tirax::msg::ERR_CDC3D0_RETURN);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tirax::tixspec(ctx, isp, ir1, ir2, ctx.par.nt, ctx.par.dt, ctx.par.accuracy);
  };
  const int status = tirax::mpi::run(argc, argv, std::cin, std::cout, compute);
  MPI_Finalize();
  return status;
}
