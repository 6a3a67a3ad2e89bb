// Parallel runs: the thread pool writes units in the serial order, keeps the number of units it
// holds bounded, and ends the run at the first failure in that order; whole runs give the same
// files and console for every thread count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/context.hpp"
#include "common/error.hpp"
#include "common/failure.hpp"
#include "common/messages.hpp"
#include "driver/collection.hpp"
#include "driver/input.hpp"
#include "driver/options.hpp"
#include "driver/progress.hpp"
#include "driver/run.hpp"
#include "driver/scheduler.hpp"
#include "driver/setup.hpp"
#include "driver/tables.hpp"
#include "driver/units.hpp"
#include "driver/window.hpp"
#include "driver/wire.hpp"
#include "driver_test_util.hpp"
#include "model/layers.hpp"
#include "spectra/tixspec.hpp"
#include "wavenumber/bessel.hpp"

namespace tirax {
namespace {

namespace fs = std::filesystem;
using namespace tirax::testing;

// A short pause that differs from task to task, so that tasks end out of order.
void jitter(int key) { std::this_thread::sleep_for(std::chrono::microseconds((key * 7919) % 1500)); }

// Synthetic units: unit u has u % 3 jobs (none for every third unit), job k runs (u + k) % 4 + 1
// tasks. Optionally job 0 of unit `fail_unit` fails, or writing unit `fail_write` fails.
struct SyntheticRun {
  int nthreads = 1;
  std::int64_t nunits = 13;
  std::int64_t fail_unit = -1;
  std::int64_t fail_write = -1;

  std::vector<std::int64_t> written;
  std::map<std::pair<std::int64_t, int>, int> tasks_run;  // (u, k) -> tasks run
  int max_held = 0;

  void run() {
    Scheduler sched(nthreads, units_held(nthreads));
    std::mutex m;
    int held = 0;
    std::map<std::int64_t, std::exception_ptr> failure;
    Scheduler::Hooks h;
    h.admit = [&](std::int64_t u) {
      std::lock_guard<std::mutex> lk(m);
      max_held = std::max(max_held, ++held);
      return static_cast<int>(u % 3);
    };
    h.job = [&](std::int64_t u, int k, Worker& w) {
      if (sched.cancelled(u)) return;
      const int n = static_cast<int>((u + k) % 4) + 1;
      sched.run_tasks(w, n, [&](int i, WvintWorkspace&) {
        jitter(static_cast<int>(u * 10 + k * 3 + i));
        std::lock_guard<std::mutex> lk(m);
        ++tasks_run[std::make_pair(u, k)];
      });
      if (u == fail_unit && k == 0) {
        std::lock_guard<std::mutex> lk(m);
        failure[u] = std::make_exception_ptr(TiraxError("job failed"));
        sched.cancel_after(u);
      }
    };
    h.finish = [&](std::int64_t u, Worker&) { jitter(static_cast<int>(u)); };
    h.write = [&](std::int64_t u) {
      std::exception_ptr e;
      {
        std::lock_guard<std::mutex> lk(m);
        written.push_back(u);
        --held;
        if (failure.count(u)) e = failure[u];
      }
      if (e) std::rethrow_exception(e);
      if (u == fail_write) throw TiraxError("write failed");
    };
    sched.run(nunits, h);
  }
};

std::vector<std::int64_t> iota(std::int64_t n) {
  std::vector<std::int64_t> v;
  for (std::int64_t u = 0; u < n; ++u) v.push_back(u);
  return v;
}

// The window of the thread pool and of the MPI coordinator: units finish newest first, yet they
// come out for writing in order, each with its own value, never before every earlier one has
// finished, and starting never holds more than the window.
TEST(OrderedWindow, StartsWithinTheBoundAndWritesInOrder) {
  for (int size : {1, 2, 3, 5}) {
    OrderedWindow<std::int64_t> w(11, size);
    std::vector<std::int64_t> written, open;
    while (!w.all_written()) {
      while (w.may_start()) {
        const std::int64_t u = w.start();
        w[u] = 100 + u;
        open.push_back(u);
      }
      EXPECT_LE(w.started() - w.next_to_write(), size);
      ASSERT_FALSE(open.empty()) << size;
      // The newest unit finishes first; the oldest one is not ready while it is open.
      w.finish(open.back());
      open.pop_back();
      if (!open.empty()) {
        EXPECT_EQ(w.ready(), nullptr) << size;
      }
      while (std::int64_t* v = w.ready()) {
        EXPECT_EQ(*v, 100 + w.next_to_write()) << size;
        written.push_back(w.next_to_write());
        w.written();
      }
    }
    EXPECT_EQ(written, iota(11)) << size;
    EXPECT_TRUE(w.all_started());
  }
}

TEST(Scheduler, WritesEveryUnitOnceInOrderAndHoldsAtMostTheWindow) {
  for (int n : {1, 2, 3, 5}) {
    SyntheticRun r;
    r.nthreads = n;
    ASSERT_NO_THROW(r.run()) << n;
    EXPECT_EQ(r.written, iota(r.nunits)) << n;
    for (std::int64_t u = 0; u < r.nunits; ++u)
      for (int k = 0; k < u % 3; ++k)
        EXPECT_EQ(r.tasks_run[std::make_pair(u, k)], static_cast<int>((u + k) % 4) + 1)
            << n << " " << u << " " << k;
    EXPECT_LE(r.max_held, units_held(n)) << n;
  }
}

// A failure ends the run where the serial run would end: every unit before it written, the
// failing unit's write rethrows, nothing after it, and no thread is left waiting.
TEST(Scheduler, EndsAtTheFirstFailureInUnitOrder) {
  for (int n : {1, 2, 3}) {
    for (bool in_job : {true, false}) {
      SyntheticRun r;
      r.nthreads = n;
      (in_job ? r.fail_unit : r.fail_write) = 7;
      try {
        r.run();
        ADD_FAILURE() << "no failure with " << n << " threads";
      } catch (const TiraxError& e) {
        EXPECT_STREQ(e.what(), in_job ? "job failed" : "write failed");
      }
      EXPECT_EQ(r.written, iota(8)) << n << " " << in_job;
    }
  }
}

// ---- Whole units with a stand-in for the spectral computation ---------------------------------

struct Fixture {
  TempDir& tmp;
  RunSetup setup;  // the default method
  RunParams& par = setup.par;
  LayerModel& model = setup.model;
  BesselTable jtab;  // not used by the stand-in

  explicit Fixture(TempDir& t) : tmp(t) {
    auto d = base_data_lines((tmp.path / "out").string() + "/");
    d[0] = "0.0  2.0  2.0  1";  // two receiver depths
    d[2] = "3  5.0  15.0";      // three source depths
    std::istringstream in(input_text(d));
    par = read_input(in, "in.inp");
    std::ostringstream listing;
    discretize_model(build_gradient_layers(par), model, listing);
  }
};

// Packed time series from the unit's depths, distance, component and source type; NaN at every
// distance of unit `nan_unit`. Per sub-profile: a console line, then six independent pieces,
// each with a warning; piece 3 of sub-profile 2 of unit `fail_unit` fails.
RunUnits::SubprofileFn stand_in(std::int64_t fail_unit, std::int64_t nan_unit, const RunParams& par) {
  return [=](SpectralContext& ctx, int isp, int ir1, int ir2) {
    const std::int64_t u = static_cast<std::int64_t>(
        std::lround((ctx.geo.zrec - par.zrec1) / (par.dzrec > 0 ? par.dzrec : 1.0)) * par.nzs +
        std::lround((ctx.geo.zs - par.zs1) / par.dzs));
    ctx.diag.line(" sub-profile " + std::to_string(isp) + " of unit " + std::to_string(u));
    run_independent(ctx, 6, [&](int i, SpectralContext& own) {
      jitter(static_cast<int>(u * 31 + isp * 7 + i));
      own.diag.warning(" warning from piece " + std::to_string(i));
      if (u == fail_unit && isp == 2 && i == 3) throw TiraxError(" Error in tixwvint: test stop");
    });
    const int mz = (par.nt + 1) / 2;
    for (int t = 0; t < NSRC; ++t)
      for (int c = 0; c < NCOMP; ++c)
        for (int ir = ir1; ir <= ir2; ++ir)
          for (int s = 1; s <= mz; ++s) {
            const double v = u == nan_unit ? std::nan("")
                                           : (1.0 + u + 0.1 * ir + 0.01 * c + 0.001 * t) * s * 1e-9;
            ctx.grn.at(s, ir, c, t) = cplx(v, -v);
          }
  };
}

struct UnitsOutcome {
  std::map<std::string, std::string> files;
  std::string console;
  std::string error;
  int nwarn = 0;
};

UnitsOutcome run_units(Fixture& f, int nthreads, std::int64_t fail_unit, std::int64_t nan_unit) {
  const fs::path out = f.tmp.path / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  std::ostringstream console, err;
  UnitsOutcome r;
  {
    Sublayers sub;
    build_sublayers(f.model, f.par.zrec1, 0.0, sub);
    TableSet tables;
    tables.create(f.par, *f.setup.method, f.model, sub);
    CollectionFile coll;
    coll.create(f.par, f.model);
    Progress progress(ProgressStyle{}, err, 0, f.par.nzrec, f.par.nzs);
    RunUnits units(f.setup, f.jtab, progress, stand_in(fail_unit, nan_unit, f.par));
    Scheduler sched(nthreads, units_held(nthreads));
    try {
      units.run(sched, tables, coll, console, r.nwarn);
    } catch (const TiraxError& e) {
      r.error = e.what();
    }
  }
  r.files = snapshot(out);
  r.console = console.str();
  return r;
}

TEST(RunUnits, FailureInsideAWorkerEndsTheRunAsOnOneThread) {
  TempDir tmp;
  Fixture f(tmp);
  ASSERT_EQ(f.par.nzrec, 2);
  ASSERT_EQ(f.par.nzs, 3);
  struct Case {
    const char* what;
    std::int64_t fail_unit, nan_unit;
    std::string error;
  } cases[] = {
      {"no failure", -1, -1, ""},
      {"a piece of sub-profile 2 of unit 4 stops", 4, -1, " Error in tixwvint: test stop"},
      {"unit 1 gives NaN", -1, 1,
       std::string(msg::ERR_NONFINITE_RESULT) + "\n" + msg::AT_SOURCE_DEPTH + "   0.1000E+05"},
  };
  for (const Case& c : cases) {
    const UnitsOutcome one = run_units(f, 1, c.fail_unit, c.nan_unit);
    EXPECT_EQ(one.error, c.error) << c.what;
    if (c.fail_unit == 4) {
      // The console ends inside the failing sub-profile, after the pieces before the failure.
      const std::string tail = " sub-profile 2 of unit 4\n warning from piece 0\n"
                               " warning from piece 1\n warning from piece 2\n warning from piece 3\n";
      ASSERT_GE(one.console.size(), tail.size());
      EXPECT_EQ(one.console.substr(one.console.size() - tail.size()), tail);
      // Units 0..2 (receiver depth 1) in the tables; unit 3 in the collection file only.
      EXPECT_EQ(one.files.at("uz.ss").find("# the  3. source depth:") != std::string::npos, true);
    }
    if (c.nan_unit == 1) {
      EXPECT_EQ(one.files.at("uz.ss").find("# the  2. source depth:"), std::string::npos);
      EXPECT_NE(one.files.at("uz.ss").find("# the  1. source depth:"), std::string::npos);
    }
    for (int n : {2, 3}) {
      const UnitsOutcome many = run_units(f, n, c.fail_unit, c.nan_unit);
      EXPECT_EQ(many.error, one.error) << c.what << ", " << n << " threads";
      EXPECT_EQ(many.console, one.console) << c.what << ", " << n << " threads";
      EXPECT_EQ(many.nwarn, one.nwarn) << c.what << ", " << n << " threads";
      EXPECT_TRUE(many.files == one.files) << c.what << ", " << n << " threads";
    }
  }
}

// A unit result travels to the writing process and back unchanged, its failure included; bytes
// cut short are refused. A failure of a process outside its units travels alone.
TEST(UnitResultBytes, RoundTripAndDamagedBytes) {
  UnitResult r;
  r.u = 7;
  r.i = 1;
  r.j = 3;
  r.console = " Processing for the source at depth:   0.2000E+04 m.\n";
  r.nwarn = 2;
  r.receiver_record = std::string("\0\1\2", 3);
  r.source_record = "src";
  r.blocks[1 * NCOMP + 0] = "block\n";
  r.records[1 * NCOMP + 0] = std::string(40, '\xff');
  const Failure failures[] = {
      {EXIT_FATAL, msg::ERR_CDC3D0_RETURN, false},
      {EXIT_UNEXPECTED, std::string(msg::ERR_UNEXPECTED) + "disk on fire", false},
      {EXIT_USAGE, "Error: unknown option: --fast", true},
  };
  auto same = [](const Failure& a, const Failure& b) {
    return a.status == b.status && a.text == b.text && a.usage == b.usage;
  };
  for (int kind = 0; kind <= 3; ++kind) {
    if (kind > 0) r.failure = failures[kind - 1];
    const std::string bytes = serialize(r);
    const UnitResult back = deserialize(bytes);
    EXPECT_EQ(back.u, r.u);
    EXPECT_EQ(back.i, r.i);
    EXPECT_EQ(back.j, r.j);
    EXPECT_EQ(back.console, r.console);
    EXPECT_EQ(back.nwarn, r.nwarn);
    EXPECT_EQ(back.receiver_record, r.receiver_record);
    EXPECT_EQ(back.source_record, r.source_record);
    EXPECT_TRUE(back.blocks == r.blocks);
    EXPECT_TRUE(back.records == r.records);
    ASSERT_EQ(back.failure.has_value(), kind > 0);
    if (kind > 0) {
      EXPECT_TRUE(same(*back.failure, *r.failure)) << kind;
      const std::string alone = serialize(*r.failure);
      EXPECT_TRUE(same(deserialize_failure(alone), *r.failure)) << kind;
      EXPECT_THROW(deserialize_failure(alone.substr(0, alone.size() - 1)), TiraxError);
    }
    EXPECT_THROW(deserialize(bytes.substr(0, bytes.size() - 1)), TiraxError);
    EXPECT_THROW(deserialize(bytes + "x"), TiraxError);
  }
}

// A failure is described once, whatever ended the run: the program's own errors keep their
// text, status and kind through describe, raise and describe again (the way a unit's failure
// reaches main); anything else is an unexpected failure with status 2 on the console; only a
// usage error goes to standard error.
TEST(Failure, DescribedOnceAndPrintedWhereItBelongs) {
  struct Case {
    std::exception_ptr e;
    Failure want;
  } cases[] = {
      {std::make_exception_ptr(TiraxError(msg::ERR_NR)), {EXIT_FATAL, msg::ERR_NR, false}},
      {std::make_exception_ptr(TiraxError(msg::ERR_UNIT_BYTES, EXIT_UNEXPECTED)),
       {EXIT_UNEXPECTED, msg::ERR_UNIT_BYTES, false}},
      {std::make_exception_ptr(TiraxError::usage("Error: unknown option: -x")),
       {EXIT_USAGE, "Error: unknown option: -x", true}},
      {std::make_exception_ptr(std::bad_alloc()),
       {EXIT_UNEXPECTED, std::string(msg::ERR_UNEXPECTED) + std::bad_alloc().what(), false}},
      {std::make_exception_ptr(42),
       {EXIT_UNEXPECTED, std::string(msg::ERR_UNEXPECTED) + msg::UNKNOWN_EXCEPTION, false}},
  };
  for (const Case& c : cases) {
    const Failure f = describe_failure(c.e);
    EXPECT_EQ(f.status, c.want.status) << c.want.text;
    EXPECT_EQ(f.text, c.want.text);
    EXPECT_EQ(f.usage, c.want.usage) << c.want.text;
    Failure again;
    try {
      raise_failure(f);
    } catch (...) {
      again = describe_failure(std::current_exception());
    }
    EXPECT_EQ(again.status, f.status) << f.text;
    EXPECT_EQ(again.text, f.text);
    EXPECT_EQ(again.usage, f.usage) << f.text;
    std::ostringstream out, err;
    print_failure(f, out, err);
    EXPECT_EQ((f.usage ? err : out).str(), f.text + "\n");
    EXPECT_EQ((f.usage ? out : err).str(), "");
  }
}

// ---- Whole runs -------------------------------------------------------------------------------

// Two receiver depths, two source depths, two sub-profiles each: the files of 1, 2 and 3 threads
// are byte-identical, and so is the console apart from the run time, in both computing methods
// (the default one on a Maxwell half-space with warnings, the accurate one on an elastic layer
// over a Burgers half-space, where it is quick). Standard error is not a terminal here, so no
// progress is drawn.
TEST(ParallelRunSlow, SameFilesAndConsoleForOneTwoAndThreeThreads) {
  TempDir tmp;
  for (const std::string method : {"", " --accurate"}) {
    write_file(tmp.path / "in.inp",
               input_text(method.empty()
                              ? two_receiver_halfspace_lines("3  10.0  200.0  1.0", "2  2.0  6.0")
                              : two_receiver_layered_lines("3  2.0  30.0  5.0", "2  2.0  6.0")));
    std::map<std::string, std::string> files[3];
    std::string console[3];
    for (int n = 1; n <= 3; ++n) {
      fs::remove_all(tmp.path / "out");
      fs::create_directories(tmp.path / "out");
      const std::string cmd = "cd '" + tmp.path.string() + "' && '" + std::string(TIRAX_BINARY) +
                              "' --threads " + std::to_string(n) + method +
                              " in.inp < /dev/null > console.txt 2> stderr.txt";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << n << method;
      EXPECT_EQ(read_file(tmp.path / "stderr.txt"), "") << n << method;
      files[n - 1] = snapshot(tmp.path / "out");
      std::string text;
      for (const std::string& l : read_lines(tmp.path / "console.txt"))
        if (l.find("Run time:") == std::string::npos) text += l + "\n";
      console[n - 1] = text;
    }
    ASSERT_EQ(files[0].size(), 47u) << method;
    // The case covers what the threads must keep in order.
    EXPECT_NE(console[0].find("Procedding zrec: 1000"), std::string::npos) << method;
    EXPECT_NE(console[0].find("  2. sub-profile:"), std::string::npos) << method;
    if (method.empty()) {
      EXPECT_NE(console[0].find("Sorry, there have been"), std::string::npos);
    }
    EXPECT_EQ(console[0].find(msg::ACCURATE_MODE) != std::string::npos, !method.empty());
    for (int n = 2; n <= 3; ++n) {
      EXPECT_EQ(console[n - 1], console[0]) << n << " threads" << method;
      for (const auto& [name, bytes] : files[0])
        EXPECT_TRUE(files[n - 1].at(name) == bytes) << name << ", " << n << " threads" << method;
    }
  }
}

// ---- Progress display -------------------------------------------------------------------------

TEST(Progress, LineShowsWhereTheRunIsAndTheTimeLeft) {
  ProgressSnapshot s;
  s.zrec_index = 1;
  s.nzrec = 2;
  s.zs_index = 3;
  s.nzs = 6;
  s.subprofile = 2;
  s.nsub = 4;
  s.samples_done = 37;
  s.samples = 128;
  s.fraction_done = 0.25;
  s.elapsed_sec = 40;
  EXPECT_EQ(progress_text(s),
            "zrec 1/2  zs 3/6  sub-profile 2/4  freq. 37/128  25% done, about 2 min 0 s left");
  s.elapsed_sec = 1;  // too early for an estimate
  s.subprofile = 0;
  EXPECT_EQ(progress_text(s), "zrec 1/2  zs 3/6  25% done");
  // A run resumed at 90 % that has done 5 % more in a minute: the rest at that pace.
  s.fraction_at_start = 0.9;
  s.fraction_done = 0.95;
  s.elapsed_sec = 60;
  EXPECT_EQ(progress_log_text(s),
            "progress after 1 min 0 s: zrec 1/2  zs 3/6  95% done, about 1 min 0 s left");
}

// --progress: whole lines on their own, every interval, whatever the computation reports; a
// unit computed by another process counts as done.
TEST(Progress, LogStyleWritesAWholeLineEveryInterval) {
  std::ostringstream log;
  {
    Progress p({ProgressStyle::Kind::Log, 1}, log, 4, 1, 4, 2);  // resumed at unit 2
    p.unit_started(2, 1);
    p.unit_finished(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    p.finish();
  }
  const std::string text = log.str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.rfind("progress after ", 0), 0u) << text;
  EXPECT_NE(text.find(": zrec 1/1  zs 3/4  75% done"), std::string::npos) << text;
}

TEST(Progress, DrawsInPlaceOnlyWhenEnabledAndBlanksTheLineAtTheEnd) {
  std::ostringstream off;
  Progress quiet(ProgressStyle{}, off, 4, 1, 4);
  quiet.unit_started(0, 2);
  quiet.subprofile_started(0, 0);
  quiet.finish();
  EXPECT_EQ(off.str(), "");

  std::ostringstream on;
  Progress shown({ProgressStyle::Kind::Terminal}, on, 4, 1, 4);
  shown.unit_started(0, 2);  // the first update is drawn at once
  const std::string first = on.str();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), '\r');
  EXPECT_EQ(first.find('\n'), std::string::npos);
  shown.finish();
  const std::string all = on.str();
  const std::string last = all.substr(first.size());
  EXPECT_EQ(last, "\r" + std::string(first.size() - 2, ' ') + "\r");
}

}  // namespace
}  // namespace tirax
