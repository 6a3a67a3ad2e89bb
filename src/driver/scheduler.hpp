#pragma once
// The threads of a run and the order in which its work is done and written.
//
// The run is a sequence of units (one per receiver and source depth), numbered 0, 1, ... in the
// order of the serial loops. A unit is made of jobs (its sub-profiles), which may run on
// different threads; a job may hand sets of independent tasks (frequency samples) to the pool
// and help with them while it waits. A unit whose jobs have all ended is finished; finished
// units are written strictly in their order, one at a time, by whichever thread finishes the
// next unit to be written. Units are started and written by the rule of driver/window.hpp, so
// at most `window` units (running or finished and waiting) are held at any time.
//
// What each part may touch: a job writes the data of its own unit and its own sub-profile; a
// task writes the slot it was given; the writer is the only one that writes the output files and
// the console; everything else of the pool is guarded by one mutex.
//
// With one thread the calling thread does everything, in the serial order: the jobs of a unit
// one after another, the tasks of a set in order, then the unit is written before the next one
// is started.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/window.hpp"

namespace tirax {

struct WvintWorkspace;  // wavenumber/tixwvint.hpp

// A thread of the pool and what it owns: its wavenumber workspace, created once.
struct Worker {
  int index = 0;  // 0 = the thread that called Scheduler::run
  std::unique_ptr<WvintWorkspace> ws;
  Worker();
  ~Worker();
  Worker(Worker&&) noexcept;
  Worker& operator=(Worker&&) noexcept;
};

// The number of cores this process may run on (at least 1): the default thread count.
int available_cores();

// Units held at most (under way, or finished and waiting to be written) with n threads: two
// per thread, so that every thread finds a unit to work on while the next one to be written is
// slow, and the memory held stays a small multiple of the thread count.
inline int units_held(int nthreads) { return 2 * nthreads; }

class Scheduler {
 public:
  using Unit = std::int64_t;
  struct Hooks {
    // Prepares unit u (called once per unit, in order) and returns its number of jobs; must
    // not throw. With no jobs the unit is finished at once.
    std::function<int(Unit u)> admit;
    // Runs job k of unit u on the calling thread; must not throw.
    std::function<void(Unit u, int k, Worker& w)> job;
    // Called once after the last job of unit u has ended, by the thread that ran it; must not
    // throw.
    std::function<void(Unit u, Worker& w)> finish;
    // Writes unit u. Called for u = 0, 1, 2, ... in order, never twice at the same time. A
    // throw ends the run: nothing is started any more and run() rethrows it.
    std::function<void(Unit u)> write;
  };

  // nthreads >= 1 threads (the caller's included); window >= 1 units held at most.
  Scheduler(int nthreads, int window);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  int threads() const { return nthreads_; }
  int window() const { return window_; }

  // Runs units 0..nunits-1 and returns after the last one has been written, or rethrows the
  // first failure of `write` once every thread has stopped.
  void run(Unit nunits, const Hooks& hooks);

  // For jobs: runs task(i, ws) for i = 0..n-1 (ws: the workspace of the thread that runs it)
  // and returns when all have ended; the calling thread `self` takes part. Tasks must not throw.
  void run_tasks(Worker& self, int n, const std::function<void(int, WvintWorkspace&)>& task);

  // Units after u are no longer wanted (u failed): they are not started, and their running
  // jobs may stop early (cancelled() tells them).
  void cancel_after(Unit u);
  bool cancelled(Unit u) const;

 private:
  struct TaskSet {
    const std::function<void(int, WvintWorkspace&)>* task = nullptr;
    int n = 0;
    int next = 0;       // first task not yet taken
    int remaining = 0;  // tasks not yet ended
  };
  struct UnitState {
    int njobs = -1;  // -1: being prepared
    int next_job = 0;
    int jobs_left = 0;
  };

  void worker_loop(Worker& w);
  template <class F>
  void guarded(F&& f);
  // The following expect the lock to be held and may release it meanwhile.
  bool run_one_task(std::unique_lock<std::mutex>& lk, Worker& w);
  void job_ended(std::unique_lock<std::mutex>& lk, Unit u, Worker& w);
  void write_ready(std::unique_lock<std::mutex>& lk);
  bool done() const { return fatal_ || units_.all_written(); }

  const int nthreads_;
  const int window_;
  const Hooks* hooks_ = nullptr;
  std::vector<Worker> workers_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<TaskSet*> sets_;   // sets with tasks not yet taken, oldest first
  // Units started (prepared or being prepared) and not yet written.
  OrderedWindow<UnitState> units_;
  Unit job_unit_ = 0;     // lowest unit that may still have jobs to start
  Unit cancel_from_ = 0;  // units >= cancel_from_ are not wanted
  bool writing_ = false;
  std::exception_ptr fatal_;
};

}  // namespace tirax
