#pragma once
// Progress of a long run on standard error: where the run is (receiver and source depth of how
// many, sub-profile, frequency samples done) and an estimate of the time left. Two styles:
// - terminal: one line redrawn in place at most four times a second, blanked before other text
//   goes to the terminal (the program uses it when standard error is a terminal);
// - log (--progress): a whole line every N seconds, for log files and batch jobs, e.g.
//   "progress after 5 min 0 s: zrec 1/2  zs 3/6  24% done, about 15 min 50 s left".
// Nothing is shown otherwise, so logs and the console on standard output stay as they are.
// Safe to call from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tirax {

// What the progress line shows, at one moment.
struct ProgressSnapshot {
  int zrec_index = 0, nzrec = 0;  // 1-based receiver depth of the unit shown, and how many
  int zs_index = 0, nzs = 0;      // 1-based source depth, and how many
  int subprofile = 0, nsub = 0;   // 1-based sub-profile under way (0: none yet), and how many
  int samples_done = 0, samples = 0;  // frequency samples of its current set (0 of 0: none)
  double fraction_done = 0;       // of the whole run, 0..1
  double fraction_at_start = 0;   // done before this run began (a resumed run), 0..1
  double elapsed_sec = 0;         // since this run began
};

// The line for a snapshot, without line end, e.g.
//   "zrec 1/2  zs 3/6  sub-profile 2/4  freq. 37/128  24% done, about 2 min 10 s left"
// The time left assumes that the rest goes at the pace of this run so far.
std::string progress_text(const ProgressSnapshot& s);
// The line of the log style: "progress after " + the elapsed time + ": " + progress_text.
std::string progress_log_text(const ProgressSnapshot& s);

struct ProgressStyle {
  enum class Kind { Off, Terminal, Log };
  Kind kind = Kind::Off;
  int interval_sec = 60;  // Log: seconds between two lines
};

class Progress {
 public:
  // Units first .. nunits-1 of the run are computed (first > 0: a resumed run).
  Progress(ProgressStyle style, std::ostream& err, std::int64_t nunits, int nzrec, int nzs,
           std::int64_t first = 0);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  bool enabled() const { return style_.kind != ProgressStyle::Kind::Off; }

  void unit_started(std::int64_t u, int nsub);
  // Unit u was computed elsewhere (another process) and waits to be written.
  void unit_finished(std::int64_t u);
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
    bool finished = false;
  };
  // Sets one flag (started or ended) of sub-profile k of unit u.
  void mark_subprofile(std::int64_t u, int k, bool Sub::*flag);
  void maybe_draw(std::unique_lock<std::mutex>& lk, bool force);
  ProgressSnapshot snapshot() const;
  void blank();
  void log_lines();  // the thread of the log style

  const ProgressStyle style_;
  std::ostream& err_;
  const std::int64_t nunits_, first_;
  const int nzrec_, nzs_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::int64_t, UnitInfo> units_;  // units started and not yet written
  std::int64_t written_ = 0;  // in this run
  std::chrono::steady_clock::time_point start_, last_draw_;
  bool drawn_once_ = false;
  std::size_t shown_ = 0;  // characters of the line on the terminal now
  bool finished_ = false;
  std::thread logger_;
};

}  // namespace tirax
