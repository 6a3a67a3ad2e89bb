#pragma once
// Progress of a long run on standard error, for a user who watches it on a terminal: where the
// run is (receiver and source depth of how many, sub-profile, frequency samples done) and an
// estimate of the time left, redrawn in place at most four times a second. Nothing is drawn
// when standard error is not a terminal, so logs and the console on standard output stay as
// they are. Safe to call from any thread.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tirax {

// What the progress line shows, at one moment.
struct ProgressSnapshot {
  int zrec_index = 0, nzrec = 0;  // 1-based receiver depth of the unit shown, and how many
  int zs_index = 0, nzs = 0;      // 1-based source depth, and how many
  int subprofile = 0, nsub = 0;   // 1-based sub-profile under way (0: none yet), and how many
  int samples_done = 0, samples = 0;  // frequency samples of its current set (0 of 0: none)
  double fraction_done = 0;       // of the whole run, 0..1
  double elapsed_sec = 0;
};

// The line for a snapshot, without line end, e.g.
//   "zrec 1/2  zs 3/6  sub-profile 2/4  freq. 37/128  24% done, about 2 min 10 s left"
std::string progress_text(const ProgressSnapshot& s);

class Progress {
 public:
  // enabled: draw on `err` (the program passes whether standard error is a terminal).
  Progress(bool enabled, std::ostream& err, std::int64_t nunits, int nzrec, int nzs);
  bool enabled() const { return enabled_; }

  void unit_started(std::int64_t u, int nsub);
  void subprofile_started(std::int64_t u, int k);
  void subprofile_ended(std::int64_t u, int k);
  // Frequency samples done of the set of n that sub-profile k of unit u is working on.
  void samples_done(std::int64_t u, int k, int done, int n);
  void unit_written(std::int64_t u);
  // Blanks the line before other text goes to the terminal; the next update draws it again.
  void clear();
  // Blanks the line for good at the end of the run.
  void finish();

 private:
  struct Sub {
    bool started = false, ended = false;
    int done = 0, n = 0;
  };
  struct UnitInfo {
    std::vector<Sub> subs;
  };
  // Sets one flag (started or ended) of sub-profile k of unit u.
  void mark_subprofile(std::int64_t u, int k, bool Sub::*flag);
  void maybe_draw(std::unique_lock<std::mutex>& lk, bool force);
  ProgressSnapshot snapshot() const;
  void blank();

  const bool enabled_;
  std::ostream& err_;
  const std::int64_t nunits_;
  const int nzrec_, nzs_;
  mutable std::mutex mu_;
  std::map<std::int64_t, UnitInfo> units_;  // units started and not yet written
  std::int64_t written_ = 0;
  std::chrono::steady_clock::time_point start_, last_draw_;
  bool drawn_once_ = false;
  std::size_t shown_ = 0;  // characters of the line on the terminal now
  bool finished_ = false;
};

}  // namespace tirax
