#pragma once
// The ordered, bounded window of the units of a run: the one rule by which the thread pool of a
// process (driver/scheduler.hpp) and the coordinator of an MPI job (mpi/mpi_run.cpp) start
// units, keep them until they are written, and write them.
//
// Units 0 .. n-1 are started in order; they finish in any order; they are written strictly in
// order, each once its own work and that of every unit before it is done. A unit is held from
// its start until it has been written, and at most `size` units are held at any time: unit u
// may start only once unit u - size has been written. So the memory of a run stays bounded by
// the window, however many units it has, and the output is that of the serial loops.
//
// Not thread-safe: the owner guards it (both owners hold one mutex around every call).
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tirax {

// Storage for one value per unit held: unit u lives at u % size. The caller keeps units apart
// (no two units held at once share a slot when at most `size` are held).
template <class T>
class UnitRing {
 public:
  explicit UnitRing(int size = 1) : slots_(static_cast<std::size_t>(size < 1 ? 1 : size)) {}
  int size() const { return static_cast<int>(slots_.size()); }
  T& operator[](std::int64_t u) {
    return slots_[static_cast<std::size_t>(u % static_cast<std::int64_t>(slots_.size()))];
  }

 private:
  std::vector<T> slots_;
};

template <class T>
class OrderedWindow {
 public:
  using Unit = std::int64_t;

  // Units first..nunits-1 (first > 0: a resumed run, whose files hold the units before), at
  // most `size` (>= 1) held at once.
  explicit OrderedWindow(Unit nunits = 0, int size = 1, Unit first = 0)
      : n_(nunits), next_start_(first), next_write_(first), ring_(size) {}

  int size() const { return ring_.size(); }
  Unit units() const { return n_; }
  Unit started() const { return next_start_; }      // units 0 .. started()-1 have been started
  Unit next_to_write() const { return next_write_; }  // units before it have been written
  bool all_started() const { return next_start_ >= n_; }
  bool all_written() const { return next_write_ >= n_; }

  // Another unit may be started: one is left, and starting it keeps at most size() held.
  bool may_start() const { return next_start_ < n_ && next_start_ < next_write_ + size(); }
  // Starts the next unit (may_start() must hold): its value is reset to T{} and it is not
  // finished. Returns its number.
  Unit start() {
    const Unit u = next_start_++;
    Slot& s = ring_[u];
    s.value = T{};
    s.finished = false;
    return u;
  }

  // The value of unit u, started and not yet written.
  T& operator[](Unit u) { return ring_[u].value; }
  // Unit u (started, not yet written) has finished its work.
  void finish(Unit u) { ring_[u].finished = true; }

  // The value of the next unit to write when it has finished, otherwise nullptr. The value
  // stays in place (and no unit that would share its slot starts) until written() is called,
  // so it may be written without the owner's lock.
  T* ready() {
    if (next_write_ >= next_start_) return nullptr;
    Slot& s = ring_[next_write_];
    return s.finished ? &s.value : nullptr;
  }
  // The unit ready() returned has been written: its value is released and the window moves.
  void written() {
    ring_[next_write_] = Slot{};
    ++next_write_;
  }

 private:
  struct Slot {
    T value{};
    bool finished = false;
  };
  Unit n_ = 0;
  Unit next_start_ = 0;
  Unit next_write_ = 0;
  UnitRing<Slot> ring_;
};

}  // namespace tirax
