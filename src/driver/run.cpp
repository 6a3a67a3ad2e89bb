#include "driver/run.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"
#include "driver/collection.hpp"
#include "driver/console.hpp"
#include "driver/options.hpp"
#include "driver/progress.hpp"
#include "driver/resume.hpp"
#include "driver/runlock.hpp"
#include "driver/scheduler.hpp"
#include "driver/setup.hpp"
#include "driver/tables.hpp"
#include "driver/units.hpp"
#include "model/layers.hpp"
#include "wavenumber/bessel.hpp"

namespace tirax {
namespace {

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace

int run_tirax(int argc, char** argv, std::istream& in, std::ostream& out) {
  const Options opt = parse_command_line(argc, argv);
  switch (opt.action) {
    case Options::Action::Help:
      out << usage_text() << std::flush;
      return EXIT_OK;
    case Options::Action::Version:
      out << version_text() << std::flush;
      return EXIT_OK;
    case Options::Action::Run:
      break;
  }
  return run_tirax(opt, in, out);
}

void OutputSet::create(const RunSetup& setup) {
  Sublayers sub;
  build_sublayers(setup.model, setup.par.zrec1, 0.0, sub);
  tables.create(setup.par, *setup.method, setup.model, sub);
  coll.create(setup.par, setup.model);
}

void OutputSet::close() {
  coll.close();
  tables.close_all();
}

std::int64_t open_output(const Options& opt, const RunSetup& setup, RunLock& lock,
                         OutputSet& files, std::ostream& out) {
  if (opt.resume) {
    const ResumePoint p = check_resume(setup, lock, out);
    if (p.kept == p.units && !p.fresh) return p.units;
    lock.record(setup.par, *setup.method);
    if (!p.fresh) {
      cut_output(p);
      files.tables.append(setup.par);
      files.coll.append(setup.par);
      return p.kept;
    }
  } else {
    lock.record(setup.par, *setup.method);
  }
  files.create(setup);
  return 0;
}

ProgressStyle progress_style(const Options& opt) {
  ProgressStyle style;
  if (opt.progress_sec > 0) {
    style.kind = ProgressStyle::Kind::Log;
    style.interval_sec = opt.progress_sec;
  } else if (stderr_is_terminal()) {
    style.kind = ProgressStyle::Kind::Terminal;
  }
  return style;
}

void end_run(const RunSetup& setup, int nwarn, std::ostream& out) {
  const long long runtime = static_cast<long long>(std::time(nullptr) - setup.start);
  closing_banner(out, runtime, nwarn);
  out.flush();
}

int run_tirax(const Options& opt, std::istream& in, std::ostream& out) {
  const RunSetup setup = start_run(opt, in, out);
  const RunParams& par = setup.par;
  RunLock lock(par, out);
  OutputSet files;
  const std::int64_t nunits = static_cast<std::int64_t>(par.nzrec) * par.nzs;
  const std::int64_t first = open_output(opt, setup, lock, files, out);
  if (first == nunits && opt.resume) {
    lock.finish();  // the files are complete: a lock file left by a killed run goes
    end_run(setup, 0, out);
    return EXIT_OK;
  }

  auto jtab = std::make_unique<BesselTable>();
  bessel_tables(*jtab);

  // The units (receiver depth, source depth) are computed on the threads of the pool and
  // written in the order of the serial loops; at most units_held(nthreads) of them are held.
  const int nthreads = setup.threads;
  Progress progress(progress_style(opt), std::cerr, nunits, par.nzrec, par.nzs, first);
  RunUnits units(setup, *jtab, progress);
  Scheduler sched(nthreads, units_held(nthreads));
  int nwarn = 0;
  units.run(sched, files.tables, files.coll, out, nwarn, first);
  progress.finish();

  files.close();
  lock.finish();
  end_run(setup, nwarn, out);
  return EXIT_OK;
}

}  // namespace tirax
