// Resumed runs (tirax --resume): a run killed at any moment and resumed leaves the files of an
// uninterrupted run, byte for byte; output files that are not those of the input and mode are
// refused with nothing changed; the lock of the output folder; a full disk during the resume.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/input.hpp"
#include "driver/run.hpp"
#include "driver/runlock.hpp"
#include "driver_test_util.hpp"

namespace tirax {
namespace {

namespace fs = std::filesystem;
using namespace tirax::testing;
using Files = std::map<std::string, std::string>;

// The quick input of these tests (0.2 s of CPU): receivers at 1 and 2 km, 2 distances, 3 source
// depths 2..8 km, 4 time samples, accuracy 0.5, no gravity; a 20 km layer over a half-space of
// other moduli (so that a changed half-space shows in the layer records only). Six units.
std::vector<std::string> quick_lines() {
  auto d = buried_receivers_lines("2  10.0  100.0  1.0", "3  2.0  8.0", 4);
  d[10] = "3";
  d[11] = "1  0.0  6.0  3.46  2700.0  0.0  1.0e19  1.0";
  d.push_back("2 20.0  6.0  3.46  2700.0  0.0  1.0e19  1.0");
  d.push_back("3 20.0  8.0  4.5   3300.0  0.0  1.0e19  1.0");
  return d;
}

// The same with 8 distances and 256 samples (3 s of CPU): long enough to be killed by the clock.
std::vector<std::string> longer_lines() {
  auto d = quick_lines();
  d[1] = "8  10.0  100.0  1.0";
  d[3] = "256  365.0";
  return d;
}

// For the accurate mode (1.5 s of CPU): receivers at 1 and 2 km, sources at 10 and 20 km in a
// half-space. Four units.
std::vector<std::string> accurate_lines() {
  return buried_receivers_lines("2  10.0  100.0  1.0", "2  10.0  20.0", 4);
}

// The number K of " Resuming: kept K of N ..." on a console, -1 when there is none.
long kept_units(const std::string& console) {
  const std::size_t at = console.find(msg::RESUME_KEPT);
  if (at == std::string::npos) return -1;
  return std::stol(console.substr(at + std::string(msg::RESUME_KEPT).size()));
}

// A work folder with the input in.inp and an empty output folder out/.
fs::path work_folder(const fs::path& base, const std::string& name,
                     const std::vector<std::string>& lines) {
  const fs::path dir = base / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  write_file(dir / "in.inp", input_text(lines));
  return dir;
}

std::vector<std::string> tirax_args(std::vector<std::string> options) {
  options.insert(options.begin(), TIRAX_BINARY);
  options.push_back("in.inp");
  return options;
}

// Runs the program in dir to its end; its exit status.
int run_program(const fs::path& dir, const std::vector<std::string>& options,
                const std::string& tag = "run", long long fsize_limit = 0) {
  return wait_program(spawn_program(dir, tirax_args(options), tag, fsize_limit));
}

// An uninterrupted run and the runs killed and resumed against it.
class KillAndResume {
 public:
  KillAndResume(const fs::path& base, std::vector<std::string> lines,
                std::vector<std::string> mode)
      : base_(base), lines_(std::move(lines)), mode_(std::move(mode)) {
    const fs::path ref = work_folder(base_, "reference", lines_);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(run_program(ref, with(mode_, {"--threads", "1"})), 0);
    wall_ = std::chrono::steady_clock::now() - t0;
    reference_ = snapshot(ref / "out");
    EXPECT_EQ(reference_.size(), 47u);  // no lock file after a normal end
  }

  const Files& reference() const { return reference_; }
  std::chrono::duration<double> wall() const { return wall_; }

  // Write calls of a whole run of the killing program with `threads` (its files checked).
  long count_writes(const std::string& threads) {
    const fs::path dir = work_folder(base_, "count", lines_);
    EXPECT_EQ(wait_program(spawn_program(dir, killing_args(dir, 0, 0, threads))), 0);
    EXPECT_EQ(snapshot(dir / "out"), reference_);
    const std::string err = read_file(dir / "run.err");
    const std::size_t at = err.find("writes ");
    return at == std::string::npos ? 0 : std::stol(err.substr(at + 7));
  }

  // Kills a run at its n-th write after `percent` of the bytes, then checks what it left: the
  // lock file and a prefix of each file of the uninterrupted run.
  fs::path kill_at_write(long n, int percent, const std::string& threads) {
    const fs::path dir = work_folder(base_, "killed", lines_);
    EXPECT_EQ(wait_program(spawn_program(dir, killing_args(dir, n, percent, threads))), -SIGKILL)
        << "write " << n;
    check_left(dir);
    return dir;
  }

  // Kills the program by the clock, `after` from its start (it may have ended by then).
  fs::path kill_after(std::chrono::duration<double> after, const std::string& threads) {
    const fs::path dir = work_folder(base_, "killed", lines_);
    const Spawned s = spawn_program(dir, tirax_args(with(mode_, {"--threads", threads})));
    std::this_thread::sleep_for(after);
    kill(s.pid, SIGKILL);
    const int st = wait_program(s);
    EXPECT_TRUE(st == -SIGKILL || st == 0) << st;
    if (st == -SIGKILL) {
      ++clock_kills_;
      check_left(dir);
    }
    return dir;
  }

  // Resumes in dir; expects the uninterrupted run's files. Returns the units kept.
  long resume(const fs::path& dir, const std::string& threads) {
    EXPECT_EQ(run_program(dir, with(mode_, {"--resume", "--threads", threads}), "resume"), 0);
    const std::string console = read_file(dir / "resume.out");
    EXPECT_EQ(snapshot(dir / "out"), reference_) << console;
    const long k = kept_units(console);
    EXPECT_TRUE(k >= 0 || console.find(msg::RESUME_NOTHING) != std::string::npos) << console;
    return k;
  }

  int clock_kills() const { return clock_kills_; }
  int cut_inside_a_line() const { return cut_inside_; }

 private:
  static std::vector<std::string> with(std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  std::vector<std::string> killing_args(const fs::path& dir, long n, int percent,
                                        const std::string& threads) const {
    std::vector<std::string> a = {TIRAX_KILLING_BINARY, (dir / "out").string(), std::to_string(n),
                                  std::to_string(percent), "--threads", threads};
    a = with(a, mode_);
    a.push_back("in.inp");
    return a;
  }
  void check_left(const fs::path& dir) {
    const Files left = snapshot(dir / "out");
    bool cut = false;
    for (const auto& [name, bytes] : left) {
      if (name == msg::LOCK_FILE_NAME) continue;
      const auto it = reference_.find(name);
      ASSERT_NE(it, reference_.end()) << name;
      EXPECT_EQ(it->second.compare(0, bytes.size(), bytes), 0) << name << " is not a prefix";
      if (name != "grnfun.all" && !bytes.empty() && bytes.back() != '\n') cut = true;
    }
    EXPECT_EQ(left.count(msg::LOCK_FILE_NAME), 1u);
    cut_inside_ += cut;
  }

  fs::path base_;
  std::vector<std::string> lines_, mode_;
  Files reference_;
  std::chrono::duration<double> wall_{};
  int clock_kills_ = 0, cut_inside_ = 0;
};

// The kill points: `n` write calls spread evenly from the first (the lock file's record) to the
// last, with a share of the bytes of that write that cycles through 50 %, all, none and 99 %
// (cut inside a block, record or header, or between two writes).
std::vector<std::pair<long, int>> kill_points(long writes, int n) {
  std::vector<std::pair<long, int>> p;
  const int share[] = {50, 100, 0, 99};
  for (int k = 0; k < n; ++k)
    p.push_back({1 + (writes - 1) * k / (n - 1), share[k % 4]});
  return p;
}

// 24 kills spread over the whole run: while the lock file and the headers are written, inside
// blocks and records of every unit, between units, at the last write. Each is resumed (with one
// and with two threads) to the uninterrupted run's files, and the resumed runs keep every
// number of units from 0 to 5.
TEST(ResumeSlow, RunKilledAtTwentyFourWritesResumesToTheUninterruptedFiles) {
  TempDir tmp;
  KillAndResume k(tmp.path, quick_lines(), {});
  const long writes = k.count_writes("1");
  ASSERT_GT(writes, 300);  // lock, 47 files, 3 x (46 + 34) + 3 x 34 records
  std::set<long> kept;
  int i = 0;
  for (const auto& [n, percent] : kill_points(writes, 24)) {
    SCOPED_TRACE("write " + std::to_string(n) + ", " + std::to_string(percent) + " %");
    const fs::path dir = k.kill_at_write(n, percent, "1");
    kept.insert(k.resume(dir, ++i % 2 ? "1" : "2"));
  }
  EXPECT_EQ(kept, (std::set<long>{0, 1, 2, 3, 4, 5}));
  EXPECT_GE(k.cut_inside_a_line(), 5);
}

// With two threads units are computed ahead of the one being written: kills at writes and by
// the clock, resumed on one thread. The clock kills of the real program fall at 5 .. 45 % of
// the uninterrupted one-thread run's time, i.e. spread over a two-thread run, which takes at
// least half of it (a kill at 90 % of the one-thread time would come after a two-thread run on
// an idle machine has ended).
TEST(ResumeSlow, RunOnTwoThreadsKilledAtWritesAndByTheClockResumesOnOne) {
  TempDir tmp;
  {
    KillAndResume k(tmp.path, quick_lines(), {});
    const long writes = k.count_writes("2");
    for (const auto& [n, percent] : kill_points(writes, 8)) {
      SCOPED_TRACE("write " + std::to_string(n));
      k.resume(k.kill_at_write(n, percent, "2"), "1");
    }
  }
  KillAndResume k(tmp.path, longer_lines(), {});
  for (int tenth = 1; tenth <= 9; tenth += 2) {
    SCOPED_TRACE(std::to_string(tenth * 5) + " %");
    k.resume(k.kill_after(k.wall() * (tenth / 20.0), "2"), "1");
  }
  EXPECT_GE(k.clock_kills(), 3);
}

TEST(ResumeSlow, AccurateRunKilledAndResumedWithAnotherThreadCount) {
  TempDir tmp;
  KillAndResume k(tmp.path, accurate_lines(), {"--accurate"});
  const long writes = k.count_writes("2");
  for (const auto& [n, percent] : kill_points(writes, 6)) {
    SCOPED_TRACE("write " + std::to_string(n));
    k.resume(k.kill_at_write(n, percent, "2"), "1");
  }
}

// A full disk while the resumed run appends: the run stops with the message naming the file and
// status 1, leaving files that a later resume (with room again) completes.
TEST(ResumeSlow, FullDiskDuringTheResumeStopsAndALaterResumeCompletes) {
  TempDir tmp;
  KillAndResume k(tmp.path, quick_lines(), {});
  const long writes = k.count_writes("1");
  const fs::path dir = k.kill_at_write(writes / 3, 50, "1");
  long long largest = 0;
  for (const auto& e : fs::directory_iterator(dir / "out"))
    largest = std::max<long long>(largest, static_cast<long long>(e.file_size()));
  EXPECT_EQ(run_program(dir, {"--resume"}, "full", largest + 100), EXIT_FATAL);
  const std::string console = read_file(dir / "full.out");
  EXPECT_NE(console.find(std::string("\n") + msg::ERR_WRITE_OUTPUT + "./out/"), std::string::npos)
      << console;
  EXPECT_GE(kept_units(console), 0);
  k.resume(dir, "2");
}

// ---- checks before anything is changed ----------------------------------------------------------

struct InProcess {
  int status = -1;
  std::string console;
};

// Runs the program in this process in `dir` (the working folder meanwhile) on dir/in.inp.
InProcess run_here(const fs::path& dir, std::vector<std::string> options) {
  struct InFolder {
    fs::path before = fs::current_path();
    explicit InFolder(const fs::path& d) { fs::current_path(d); }
    ~InFolder() { fs::current_path(before); }
  } in_folder(dir);
  options.insert(options.begin(), "tirax");
  options.push_back("in.inp");
  std::vector<char*> argv;
  for (std::string& a : options) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::istringstream in;
  std::ostringstream out;
  InProcess r;
  r.status = run_tirax(static_cast<int>(argv.size()) - 1, argv.data(), in, out);
  r.console = out.str();
  return r;
}

// An uninterrupted run of the quick input in this process, in dir/out.
Files finished_run(const fs::path& dir, const std::vector<std::string>& lines) {
  fs::create_directories(dir / "out");
  write_file(dir / "in.inp", input_text(lines));
  EXPECT_EQ(run_here(dir, {}).status, 0);
  return snapshot(dir / "out");
}

// A fresh folder base/case with a copy of the output folder of the run in base/done.
fs::path copy_of_done(const fs::path& base) {
  const fs::path dir = base / "case";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(base / "done" / "out", dir / "out");
  return dir;
}

// Changes the byte at `offset` of a file (from its end when negative) to `to`; a digit to
// another digit when `to` is 0.
void poke(const fs::path& p, long offset, char to = 0) {
  std::string b = read_file(p);
  char& ch = b[static_cast<std::size_t>(offset < 0 ? static_cast<long>(b.size()) + offset : offset)];
  ch = to != 0 ? to : ch == '7' ? '8' : '7';
  write_file(p, b);
}

void replace_text(const fs::path& p, const std::string& from, const std::string& to) {
  std::string b = read_file(p);
  b.replace(b.find(from), from.size(), to);
  write_file(p, b);
}

// A lock file as a run of `lines` with `options` leaves it when it is stopped.
void leave_lock(const fs::path& dir, const std::vector<std::string>& lines, bool accurate) {
  write_file(dir / "other.inp", input_text(lines));
  RunParams par = read_input_file((dir / "other.inp").string());
  par.outdir = (dir / "out").string() + "/";
  std::ostringstream out;
  RunLock lock(par, out);
  lock.record(par, method_for(accurate));
}

// Each way in which the output files are not those of the input: the message names the file
// and what differs, the status is 1, and no file (the lock file included) is changed.
TEST(Resume, RefusesFilesOfAnotherInputOrChangedByHandAndChangesNothing) {
  TempDir tmp;
  const Files done = finished_run(tmp.path / "done", quick_lines());
  const std::string o = "./out/";
  struct Case {
    const char* what;
    std::function<void(const fs::path& out)> damage;  // of a copy of the finished run
    std::vector<std::pair<int, std::string>> input;   // data lines changed in the input
    std::vector<std::string> options;
    std::string message;  // after "Error: cannot resume: " + o
  };
  const auto cut_collection = [](const fs::path& out) { fs::resize_file(out / "grnfun.all", 5000); };
  // Files of a run stopped with data line `line` of the input changed to `value`.
  const auto stopped_with = [&](int line, std::string value) {
    return [=](const fs::path& out) {
      cut_collection(out);
      auto d = quick_lines();
      d[static_cast<std::size_t>(line)] = value;
      leave_lock(out.parent_path(), d, false);
    };
  };
  const Case cases[] = {
      {"other distances", cut_collection, {{1, "2  10.0  90.0  1.0"}}, {},
       "uz.ep: header line 9 differs from this input's:\n  in the file: "},
      {"other mode", cut_collection, {}, {"--accurate"},
       "uz.ep: header line 5 differs from this input's:\n  in the file: #(Okada solutions "
       "subtracted)\n  this input:  #(Okada solutions subtracted; accurate mode)"},
      {"changed model below the receivers and sources", cut_collection,
       {{13, "3 20.0  8.0  4.6   3300.0  0.0  1.0e19  1.0"}}, {},
       "grnfun.all: model layer 2 differs from this input's: la is "},
      {"other accuracy (lock file)", stopped_with(4, "0.4"), {}, {},
       "tirax.lock: the stopped run had accuracy 0.4, this input has accuracy 0.5"},
      {"other gravity factor (lock file)", stopped_with(5, "1.0"), {}, {},
       "tirax.lock: the stopped run had gravity factor 1, this input has gravity factor 0"},
      {"foreign lock file", [](const fs::path& out) { write_file(out / "tirax.lock", "mine\n"); },
       {}, {}, "tirax.lock: not a lock file of TIRAX"},
      {"missing table", [](const fs::path& out) { fs::remove(out / "gr.cl"); }, {}, {},
       "gr.cl: missing, while other output files hold results"},
      {"no files at all", [](const fs::path& out) { fs::remove_all(out); fs::create_directories(out); },
       {}, {}, "uz.ep: missing, and so is every other output file of this input"},
      {"foreign table", [](const fs::path& out) { write_file(out / "srr.ds", "my notes\n"); }, {}, {},
       "srr.ds: header line 1 differs from this input's:\n  in the file: my notes\n"},
      {"directory for a table",
       [](const fs::path& out) { fs::remove(out / "tr.ss"); fs::create_directory(out / "tr.ss"); },
       {}, {}, "tr.ss: not a regular file"},
      // 27 header lines, then blocks of 6 + 3 lines: the last line of the file is line 54.
      {"a digit changed in a table that the collection file repeats",
       [](const fs::path& out) { poke(out / "szr.ss", -2); }, {}, {},
       "szr.ss: line 54 (block of the 3. source depth) differs from the same numbers in the "
       "collection file:"},
      {"a line broken in a table of its own",
       [](const fs::path& out) { poke(out / "gr.ds", -2, 'x'); }, {}, {},
       "gr.ds: line 54 (block of the 3. source depth) is not a line this run writes"},
      {"a source-depth line changed",
       [](const fs::path& out) {
         replace_text(out / "ur.ep", "# the  2. source depth:", "# the  5. source depth:");
       },
       {}, {},
       "ur.ep: line 38 (block of the 2. source depth) differs from this input's:\n  in the "
       "file: # the  5. source depth:\n  this input:  # the  2. source depth:"},
      {"text after the last block",
       [](const fs::path& out) { write_file(out / "gd.cl", read_file(out / "gd.cl") + "more\n"); },
       {}, {}, "gd.cl: text after the block of the last source depth"},
      {"bytes after the last unit",
       [](const fs::path& out) { write_file(out / "grnfun.all", read_file(out / "grnfun.all") + "x"); },
       {}, {}, "grnfun.all: bytes after the last unit of the run"},
      {"a source record changed",
       [](const fs::path& out) { poke(out / "grnfun.all", 84 + 2 * 56 + 56 + 10, 'x'); }, {}, {},
       "grnfun.all: the source record of receiver depth 1000 m, source depth 2000 m differs from "
       "this input's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = copy_of_done(tmp.path);
    c.damage(dir / "out");
    auto d = quick_lines();
    for (const auto& [i, l] : c.input) d[static_cast<std::size_t>(i)] = l;
    write_file(dir / "in.inp", input_text(d));
    const Files before = snapshot(dir);
    try {
      run_here(dir, [&] {
        auto v = c.options;
        v.push_back("--resume");
        return v;
      }());
      ADD_FAILURE() << "no error";
    } catch (const TiraxError& e) {
      EXPECT_EQ(e.exit_status(), EXIT_FATAL);
      const std::string want = std::string(msg::ERR_RESUME) + o + c.message;
      EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want) << e.what();
    }
    EXPECT_EQ(snapshot(dir), before);
  }
}

// What is kept: the common complete prefix of all files, whatever each holds beyond it; a run
// stopped before its first block starts over; a finished run has nothing to do and its files
// are left as they are (exit status 0).
TEST(Resume, KeepsTheUnitsThatEveryFileHoldsAndEndsAsAnUninterruptedRun) {
  TempDir tmp;
  const Files done = finished_run(tmp.path / "done", quick_lines());
  struct Case {
    const char* what;
    std::function<void(const fs::path& out)> cut;
    long kept;            // -1: nothing to do
    bool names_limiting;  // the console names the file with the fewest units
  };
  const auto block_end = [](const fs::path& p, int blocks) {
    // End of the given number of blocks (27 header lines, 6 + 3 lines per block).
    const std::string t = read_file(p);
    std::size_t pos = 0;
    for (int l = 0; l < 27 + 9 * blocks; ++l) pos = t.find('\n', pos) + 1;
    fs::resize_file(p, pos);
  };
  const Case cases[] = {
      {"finished", [](const fs::path&) {}, -1, false},
      // Killed after its last write: the lock file it leaves goes.
      {"finished but for the lock file",
       [](const fs::path& out) { leave_lock(out.parent_path(), quick_lines(), false); }, -1, false},
      {"one table cut back to one block", [&](const fs::path& out) { block_end(out / "stt.cl", 1); },
       1, true},
      {"one table with its header only", [&](const fs::path& out) { block_end(out / "uz.ep", 0); },
       0, true},
      // Unit 4 begins the second receiver depth: at 84 + 56 nlay + 56 + nzs (60 + 34 nr (4 nt + 8)).
      {"collection file inside the fourth unit",
       [](const fs::path& out) {
         fs::resize_file(out / "grnfun.all", 84 + 56 * 2 + 56 + 3 * (60 + 34 * 2 * (4 * 4 + 8)) + 100);
       },
       3, false},
      {"only the lock file and headers",
       [&](const fs::path& out) {
         for (const auto& e : fs::directory_iterator(out)) {
           if (e.path().filename() == "grnfun.all") {
             fs::resize_file(e.path(), 84 + 2 * 56);
           } else {
             block_end(e.path(), 0);
           }
         }
         leave_lock(out.parent_path(), quick_lines(), false);
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = copy_of_done(tmp.path);
    fs::copy(tmp.path / "done" / "in.inp", dir / "in.inp");
    c.cut(dir / "out");
    const InProcess r = run_here(dir, {"--resume"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(snapshot(dir / "out"), done) << r.console;
    if (c.kept < 0) {
      EXPECT_NE(r.console.find(std::string(msg::RESUME_NOTHING) + "6" + msg::RESUME_NOTHING_TAIL),
                std::string::npos);
    } else {
      EXPECT_EQ(kept_units(r.console), c.kept) << r.console;
    }
    EXPECT_EQ(r.console.find(msg::RESUME_LIMITING) != std::string::npos, c.names_limiting);
  }
}

// Another run holds the lock of the output folder: a resumed and a fresh run are refused before
// they change anything, naming the process that holds it. A run that ends normally removes its
// lock file; one stopped by a fatal error leaves it (its files are unfinished).
TEST(Resume, TheLockOfTheOutputFolderKeepsASecondRunOut) {
  TempDir tmp;
  const Files done = finished_run(tmp.path, quick_lines());
  fs::resize_file(tmp.path / "out" / "grnfun.all", 3000);
  RunParams par = read_input_file((tmp.path / "in.inp").string());
  par.outdir = (tmp.path / "out").string() + "/";
  {
    std::ostringstream note;
    RunLock held(par, note);
    held.record(par, DEFAULT_METHOD);
    const Files locked = snapshot(tmp.path);
    for (const auto& options : {std::vector<std::string>{"--resume"}, std::vector<std::string>{}}) {
      try {
        run_here(tmp.path, options);
        ADD_FAILURE() << "no error";
      } catch (const TiraxError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind(msg::ERR_LOCKED, 0), 0u) << m;
        EXPECT_NE(m.find(std::string(msg::ERR_LOCKED_BY) + msg::LOCK_PROCESS + std::to_string(getpid())),
                  std::string::npos)
            << m;
      }
      EXPECT_EQ(snapshot(tmp.path), locked);
    }
  }
  // Released (the holder ended); its record stays and matches this input.
  EXPECT_EQ(run_here(tmp.path, {"--resume"}).status, 0);
  EXPECT_EQ(snapshot(tmp.path / "out"), done);
  EXPECT_FALSE(fs::exists(tmp.path / "out" / msg::LOCK_FILE_NAME));

  // A fatal error during the run (a table on a full disk) leaves the lock file.
  fs::remove(tmp.path / "out" / "uz.ss");
  fs::create_symlink("/dev/full", tmp.path / "out" / "uz.ss");
  EXPECT_THROW(run_here(tmp.path, {}), TiraxError);
  EXPECT_TRUE(fs::exists(tmp.path / "out" / msg::LOCK_FILE_NAME));
}

}  // namespace
}  // namespace tirax
