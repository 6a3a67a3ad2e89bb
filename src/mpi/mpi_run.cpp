#include "mpi/mpi_run.hpp"

#include <mpi.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "common/error.hpp"
#include "common/failure.hpp"
#include "common/messages.hpp"
#include "driver/input.hpp"
#include "driver/options.hpp"
#include "driver/progress.hpp"
#include "driver/run.hpp"
#include "driver/runlock.hpp"
#include "driver/scheduler.hpp"
#include "driver/setup.hpp"
#include "driver/units.hpp"
#include "driver/window.hpp"
#include "driver/wire.hpp"
#include "wavenumber/bessel.hpp"

namespace tirax::mpi {

namespace {

// Message tags between rank 0 and the other ranks.
enum Tag : int {
  TAG_REQUEST = 1,  // rank r -> 0: give me a unit (no data)
  TAG_UNIT = 2,     // 0 -> rank r: the unit number (int64), -1: no more work
  TAG_RESULT = 3,   // rank r -> 0: a serialized UnitResult
  TAG_FAILURE = 4,  // rank r -> 0: a serialized Failure outside a unit
};

struct Comm {
  int rank = 0, size = 1;
};

void send_bytes(const std::string& bytes, int dest, int tag) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw TiraxError(msg::ERR_MPI_MESSAGE_SIZE);
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, dest, tag, MPI_COMM_WORLD);
}

std::string recv_bytes(const MPI_Status& probed) {
  int n = 0;
  MPI_Get_count(&probed, MPI_BYTE, &n);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  MPI_Recv(bytes.data(), n, MPI_BYTE, probed.MPI_SOURCE, probed.MPI_TAG, MPI_COMM_WORLD,
           MPI_STATUS_IGNORE);
  return bytes;
}

// Rank 0 tells the others whether the input was accepted, and its name.
void broadcast_start(int& status, std::string& name) {
  std::int64_t head[2] = {status, static_cast<std::int64_t>(name.size())};
  MPI_Bcast(head, 2, MPI_INT64_T, 0, MPI_COMM_WORLD);
  status = static_cast<int>(head[0]);
  name.resize(static_cast<std::size_t>(head[1]));
  if (head[1] > 0) MPI_Bcast(name.data(), static_cast<int>(head[1]), MPI_CHAR, 0, MPI_COMM_WORLD);
}

// Prints a failure as main() of the serial program does; returns its exit status.
int report(std::exception_ptr e, std::ostream& out) {
  const Failure f = describe_failure(e);
  print_failure(f, out, std::cerr);
  return f.status;
}

UnitResult compute_unit(RunUnits& units, Scheduler& sched, std::int64_t u) {
  try {
    return units.compute_one(sched, u);
  } catch (...) {
    UnitResult r;
    r.u = u;
    r.failure = describe_failure(std::current_exception());
    return r;
  }
}

// ---- rank 0 -----------------------------------------------------------------------------------

class Coordinator {
 public:
  // Units first .. nunits-1 are computed (first > 0: a resumed run).
  Coordinator(const Comm& comm, const RunSetup& setup, const BesselTable& jtab, OutputSet& files,
              std::ostream& out, const RunUnits::SubprofileFn& compute, std::int64_t first,
              Progress& progress)
      : compute_(compute),
        comm_(comm),
        setup_(setup),
        jtab_(jtab),
        files_(files),
        out_(out),
        progress_(progress),
        units_(static_cast<std::int64_t>(setup.par.nzrec) * setup.par.nzs, units_held(comm.size),
               first) {}

  // Returns the warning count; throws the failure that ends the run.
  int run() {
    std::thread local([this] { compute_locally(); });
    try {
      coordinate();
    } catch (...) {
      {
        std::lock_guard<std::mutex> lk(mu_);
        stop_ = true;
      }
      cv_.notify_all();
      // The job is aborted after the message: the thread is not waited for (the caller keeps
      // this object and what the thread reads alive until the abort).
      local.detach();
      throw;
    }
    local.join();
    return nwarn_;
  }

 private:
  // Rank 0's own share of the units, on its threads.
  void compute_locally() {
    RunUnits units(setup_, jtab_, progress_, compute_);
    Scheduler sched(setup_.threads, units_held(setup_.threads));
    for (;;) {
      std::int64_t u;
      {
        std::unique_lock<std::mutex> lk(mu_);
        cv_.wait(lk, [&] { return stop_ || units_.all_started() || units_.may_start(); });
        if (stop_ || units_.all_started()) return;
        u = units_.start();
      }
      UnitResult r = compute_unit(units, sched, u);
      {
        std::lock_guard<std::mutex> lk(mu_);
        finished(std::move(r));  // u was handed out here: always accepted
      }
      cv_.notify_all();
    }
  }

  // Keeps the result of a unit until its turn; the lock is held. False for a unit that was not
  // handed out or was written already: such a result can only come from damaged bytes.
  bool finished(UnitResult r) {
    const std::int64_t u = r.u;
    if (u < units_.next_to_write() || u >= units_.started()) return false;
    units_[u] = std::move(r);
    units_.finish(u);
    return true;
  }

  void coordinate() {
    std::deque<int> waiting;  // ranks that asked for a unit while the window was full
    int stops_sent = 0;
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
      // Write what is ready, in order (the window keeps the result in place meanwhile).
      while (const UnitResult* r = units_.ready()) {
        const std::int64_t u = units_.next_to_write();
        lk.unlock();
        progress_.clear();
        write_unit(*r, files_.tables, files_.coll, out_, nwarn_);
        progress_.unit_written(u);
        lk.lock();
        units_.written();
        cv_.notify_all();
      }
      // Answer the ranks that wait for work.
      while (!waiting.empty() && (units_.all_started() || units_.may_start())) {
        const int r = waiting.front();
        waiting.pop_front();
        std::int64_t u = -1;
        if (units_.may_start()) {
          u = units_.start();
          progress_.unit_started(u, 0);  // its sub-profiles are not seen from here
        } else {
          ++stops_sent;
        }
        MPI_Send(&u, 1, MPI_INT64_T, r, TAG_UNIT, MPI_COMM_WORLD);
      }
      if (units_.all_written() && stops_sent == comm_.size - 1) return;

      // Messages of the other ranks; else a short wait for rank 0's own results.
      int flag = 0;
      MPI_Status st;
      lk.unlock();
      MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &st);
      if (flag) {
        if (st.MPI_TAG == TAG_REQUEST) {
          std::int64_t none;
          MPI_Recv(&none, 1, MPI_INT64_T, st.MPI_SOURCE, TAG_REQUEST, MPI_COMM_WORLD,
                   MPI_STATUS_IGNORE);
          lk.lock();
          waiting.push_back(st.MPI_SOURCE);
        } else if (st.MPI_TAG == TAG_RESULT) {
          UnitResult r = deserialize(recv_bytes(st));
          const std::int64_t u = r.u;
          lk.lock();
          if (!finished(std::move(r))) throw TiraxError(msg::ERR_UNIT_BYTES, EXIT_UNEXPECTED);
          progress_.unit_finished(u);
        } else {
          raise_failure(deserialize_failure(recv_bytes(st)));
        }
      } else {
        lk.lock();
        cv_.wait_for(lk, std::chrono::milliseconds(1));
      }
    }
  }

  const RunUnits::SubprofileFn& compute_;
  const Comm& comm_;
  const RunSetup& setup_;
  const BesselTable& jtab_;
  OutputSet& files_;
  std::ostream& out_;
  Progress& progress_;
  int nwarn_ = 0;

  std::mutex mu_;
  std::condition_variable cv_;
  // Units handed out (to a rank or to rank 0's own thread) and not yet written, with the
  // results of those finished.
  OrderedWindow<UnitResult> units_;
  bool stop_ = false;
};

int run_rank0(const Comm& comm, const Options& opt, std::istream& in, std::ostream& out,
              const RunUnits::SubprofileFn& compute) {
  // After a failure rank 0's computing thread is not waited for (its unit may take long; the
  // job is aborted below), so everything it reads lives outside the try blocks: the abort ends
  // the process before any of it is destroyed.
  RunSetup setup;
  std::string name;
  std::unique_ptr<RunLock> lock;
  OutputSet files;
  std::int64_t first = 0;
  int status = EXIT_OK;
  try {
    setup = start_run(opt, in, out);
    name = setup.inputfile;
    // The output files, before the other ranks start: a resumed run that finds files of
    // another input ends here, as a bad input does.
    lock = std::make_unique<RunLock>(setup.par, out);
    first = open_output(opt, setup, *lock, files, out);
  } catch (...) {
    status = report(std::current_exception(), out);
    lock.reset();
  }
  broadcast_start(status, name);
  if (status != EXIT_OK) return status;

  const std::int64_t nunits = static_cast<std::int64_t>(setup.par.nzrec) * setup.par.nzs;
  Progress progress(progress_style(opt), std::cerr, nunits, setup.par.nzrec, setup.par.nzs, first);
  auto jtab = std::make_unique<BesselTable>();
  std::unique_ptr<Coordinator> coord;
  try {
    if (first < nunits) bessel_tables(*jtab);
    coord = std::make_unique<Coordinator>(comm, setup, *jtab, files, out, compute, first, progress);
    const int nwarn = coord->run();
    progress.finish();
    files.close();
    lock->finish();
    end_run(setup, nwarn, out);
  } catch (...) {
    status = report(std::current_exception(), out);
    // The launcher forwards rank 0's console asynchronously, and the abort can overtake the
    // last lines: give them a moment before the other ranks (busy with units that nobody
    // wants any more) are stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    MPI_Abort(MPI_COMM_WORLD, status);
  }
  return status;
}

// ---- the other ranks --------------------------------------------------------------------------

int run_worker(const Options& opt, const RunUnits::SubprofileFn& compute) {
  int status = EXIT_OK;
  std::string name;
  broadcast_start(status, name);
  if (status != EXIT_OK) return status;  // rank 0 has printed the message

  std::unique_ptr<RunSetup> setup;
  std::unique_ptr<BesselTable> jtab;
  try {
    // The same setup as rank 0's, from the same options: the listing is rank 0's to print.
    std::ostringstream listing;
    setup = std::make_unique<RunSetup>(load_run(opt, name, listing));
    jtab = std::make_unique<BesselTable>();
    bessel_tables(*jtab);
  } catch (...) {
    const Failure f = describe_failure(std::current_exception());
    send_bytes(serialize(f), 0, TAG_FAILURE);
    // Rank 0 ends the job; wait for it.
    std::int64_t u;
    MPI_Recv(&u, 1, MPI_INT64_T, 0, TAG_UNIT, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return f.status;
  }

  Progress quiet(ProgressStyle{}, std::cerr, 0, setup->par.nzrec, setup->par.nzs);
  RunUnits units(*setup, *jtab, quiet, compute);
  Scheduler sched(setup->threads, units_held(setup->threads));
  for (;;) {
    const std::int64_t ask = 0;
    MPI_Send(&ask, 1, MPI_INT64_T, 0, TAG_REQUEST, MPI_COMM_WORLD);
    std::int64_t u = -1;
    MPI_Recv(&u, 1, MPI_INT64_T, 0, TAG_UNIT, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    if (u < 0) break;
    const UnitResult r = compute_unit(units, sched, u);
    send_bytes(serialize(r), 0, TAG_RESULT);
  }
  return EXIT_OK;
}

}  // namespace

int run(int argc, char** argv, std::istream& in, std::ostream& out,
        RunUnits::SubprofileFn compute) {
  Comm comm;
  MPI_Comm_rank(MPI_COMM_WORLD, &comm.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &comm.size);

  // Every rank reads the command line; only rank 0 speaks.
  Options opt;
  try {
    opt = parse_command_line(argc, argv);
  } catch (...) {
    if (comm.rank == 0) return report(std::current_exception(), out);
    return EXIT_USAGE;
  }
  if (opt.action != Options::Action::Run) {
    if (comm.rank == 0) out << (opt.action == Options::Action::Help ? usage_text() : version_text()) << std::flush;
    return EXIT_OK;
  }
  return comm.rank == 0 ? run_rank0(comm, opt, in, out, compute) : run_worker(opt, compute);
}

}  // namespace tirax::mpi
