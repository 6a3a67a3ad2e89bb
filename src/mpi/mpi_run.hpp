#pragma once
// The run as an MPI job (tirax-mpi): the same command line, console and files as tirax.
//
// Rank 0 reads and checks the input, prints the console and writes every file; the other ranks
// read the same input file by name (so it must be readable by every rank, as on the shared file
// system of a cluster), compute units (receiver depth, source depth) with their own threads and
// send the results to rank 0. Units are handed out one at a time to whichever rank asks, rank 0
// included (on a thread of its own beside the one that talks to the other ranks), and rank 0
// writes them strictly in the serial order: the files are byte-identical to the serial
// program's for every number of ranks and threads.
//
// Each rank computes one unit at a time (with all its threads), so at most units_held(P) = 2 P
// units (P ranks) are handed out and not yet written: every rank may run one unit ahead of the
// slowest, and rank 0 holds at most 2 P - 1 finished results.
//
// Rank 0 holds the lock of the output folder (driver/runlock.hpp) and opens the files before the
// other ranks start: for --resume it checks them, cuts them back and hands out only the units
// they do not hold (driver/resume.hpp). --progress writes its lines on rank 0; a unit computed
// by another rank counts when its result arrives.
//
// Failures: a fatal input error, or output files that --resume refuses, end every rank before
// any file is changed (rank 0 prints the message); a failure of a unit on any rank is written by
// rank 0 at that unit's turn, after the units before it, as the serial run would; then the job
// is aborted with the message's exit status. A failure of a rank outside a unit (it cannot read
// the input, for one) ends the job at once.
#include <iosfwd>

#include "driver/units.hpp"

namespace tirax::mpi {

// The program: to be called between MPI_Init_thread (MPI_THREAD_FUNNELED at least) and
// MPI_Finalize, by every rank. Returns the exit status of this rank; fatal errors after the
// start of the computation abort the whole job with their status. `compute` replaces the
// spectral computation of a sub-profile (tests); empty: the program's.
int run(int argc, char** argv, std::istream& in, std::ostream& out,
        RunUnits::SubprofileFn compute = {});

}  // namespace tirax::mpi
