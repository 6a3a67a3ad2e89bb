#include "driver/scheduler.hpp"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "wavenumber/tixwvint.hpp"

namespace tirax {

Worker::Worker() : ws(std::make_unique<WvintWorkspace>()) {}
Worker::~Worker() = default;
Worker::Worker(Worker&&) noexcept = default;
Worker& Worker::operator=(Worker&&) noexcept = default;

int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n >= 1) return n;
  }
  const unsigned h = std::thread::hardware_concurrency();
  return h >= 1 ? static_cast<int>(h) : 1;
}

Scheduler::Scheduler(int nthreads, int window)
    : nthreads_(std::max(1, nthreads)), window_(std::max(1, window)) {
  workers_.resize(static_cast<std::size_t>(nthreads_));
  for (int i = 0; i < nthreads_; ++i) workers_[static_cast<std::size_t>(i)].index = i;
}

Scheduler::~Scheduler() = default;

void Scheduler::run(Unit nunits, const Hooks& hooks) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    hooks_ = &hooks;
    units_ = OrderedWindow<UnitState>(nunits, window_);
    job_unit_ = 0;
    cancel_from_ = nunits;
    writing_ = false;
    fatal_ = nullptr;
    sets_.clear();
  }
  std::vector<std::thread> helpers;
  try {
    for (int i = 1; i < nthreads_; ++i)
      helpers.emplace_back([this, i] { worker_loop(workers_[static_cast<std::size_t>(i)]); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do the work.
  }
  worker_loop(workers_[0]);
  for (std::thread& t : helpers) t.join();
  hooks_ = nullptr;
  if (fatal_) std::rethrow_exception(fatal_);
}

template <class F>
void Scheduler::guarded(F&& f) {
  // The hooks catch what their computation throws; anything that still escapes ends the run
  // like a failure to write, instead of taking the process down from a pool thread.
  try {
    f();
  } catch (...) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!fatal_) fatal_ = std::current_exception();
    cancel_from_ = 0;
    cv_.notify_all();
  }
}

void Scheduler::cancel_after(Unit u) {
  std::lock_guard<std::mutex> lk(mu_);
  cancel_from_ = std::min(cancel_from_, u + 1);
}

bool Scheduler::cancelled(Unit u) const {
  std::lock_guard<std::mutex> lk(mu_);
  return u >= cancel_from_;
}

bool Scheduler::run_one_task(std::unique_lock<std::mutex>& lk, Worker& w) {
  if (sets_.empty()) return false;
  TaskSet* set = sets_.front();
  const int i = set->next++;
  if (set->next == set->n) sets_.pop_front();
  lk.unlock();
  (*set->task)(i, *w.ws);
  lk.lock();
  // The set lives on the stack of the job that waits for it: not touched after this.
  if (--set->remaining == 0) cv_.notify_all();
  return true;
}

void Scheduler::run_tasks(Worker& self, int n, const std::function<void(int, WvintWorkspace&)>& task) {
  if (n <= 0) return;
  TaskSet set;
  set.task = &task;
  set.n = n;
  set.remaining = n;
  std::unique_lock<std::mutex> lk(mu_);
  sets_.push_back(&set);
  if (nthreads_ > 1) cv_.notify_all();
  // Help with the tasks of any set (oldest first) until this set has ended; never start a job
  // here, which would keep this one waiting for a whole sub-profile.
  while (set.remaining > 0) {
    if (!run_one_task(lk, self)) cv_.wait(lk);
  }
}

void Scheduler::job_ended(std::unique_lock<std::mutex>& lk, Unit u, Worker& w) {
  if (--units_[u].jobs_left > 0) return;
  lk.unlock();
  guarded([&] { hooks_->finish(u, w); });
  lk.lock();
  units_.finish(u);
  write_ready(lk);
}

void Scheduler::write_ready(std::unique_lock<std::mutex>& lk) {
  while (!writing_ && !fatal_ && units_.ready() != nullptr) {
    writing_ = true;
    const Unit u = units_.next_to_write();
    std::exception_ptr failure;
    lk.unlock();
    try {
      hooks_->write(u);
    } catch (...) {
      failure = std::current_exception();
    }
    lk.lock();
    writing_ = false;
    units_.written();
    if (failure) {
      fatal_ = failure;
      cancel_from_ = 0;
    }
    cv_.notify_all();  // the window has moved, or the run ends
  }
}

void Scheduler::worker_loop(Worker& w) {
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    if (done()) {
      cv_.notify_all();
      return;
    }
    // 1. Tasks of the sets that jobs wait for: they hold up units already under way.
    if (run_one_task(lk, w)) continue;

    // 2. The next job of the units already prepared, in order.
    while (job_unit_ < units_.started() &&
           (job_unit_ < units_.next_to_write() ||
            (units_[job_unit_].njobs >= 0 && units_[job_unit_].next_job >= units_[job_unit_].njobs)))
      ++job_unit_;
    if (job_unit_ < units_.started() && units_[job_unit_].njobs > 0) {
      const Unit u = job_unit_;
      const int k = units_[u].next_job++;
      lk.unlock();
      guarded([&] { hooks_->job(u, k, w); });
      lk.lock();
      job_ended(lk, u, w);
      continue;
    }

    // 3. Prepare the next unit when the window allows it (and while it is wanted).
    if (units_.may_start() && units_.started() < cancel_from_) {
      const Unit u = units_.start();
      UnitState& st = units_[u];
      lk.unlock();
      int njobs = 0;
      guarded([&] { njobs = std::max(0, hooks_->admit(u)); });
      lk.lock();
      st.njobs = njobs;
      st.jobs_left = njobs;
      if (njobs == 0) {
        ++st.jobs_left;  // job_ended counts it down and finishes the unit
        job_ended(lk, u, w);
      }
      cv_.notify_all();
      continue;
    }

    cv_.wait(lk);
  }
}

}  // namespace tirax
