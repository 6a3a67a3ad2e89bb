#include "driver/units.hpp"

#include <cstring>
#include <mutex>
#include <ostream>
#include <sstream>

#include "common/context.hpp"
#include "common/diagnostics.hpp"
#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"
#include "driver/collection.hpp"
#include "driver/progress.hpp"
#include "driver/scheduler.hpp"
#include "driver/setup.hpp"
#include "driver/tables.hpp"
#include "driver/weights.hpp"
#include "model/layers.hpp"
#include "spectra/spectra_core.hpp"
#include "spectra/tixspec.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax {

namespace {

// Thrown inside a job whose unit is no longer wanted; never reaches the console.
struct UnitCancelled {};

// The task runner of one job (a sub-profile of unit u): its independent responses go to the
// scheduler, and every evaluation first checks that the unit is still wanted.
class JobRunner final : public TaskRunner {
 public:
  // u: the unit's number for the progress display, su: the scheduler's number of it.
  JobRunner(Scheduler& sched, Worker& self, std::int64_t u, std::int64_t su, int k,
            Progress& progress)
      : sched_(sched), self_(self), u_(u), su_(su), k_(k), progress_(progress) {}

  void run_tasks(int n, const std::function<void(int, WvintWorkspace&)>& task) override {
    if (!progress_.enabled()) {
      sched_.run_tasks(self_, n, task);
      return;
    }
    std::mutex m;
    int done = 0;
    sched_.run_tasks(self_, n, [&](int i, WvintWorkspace& ws) {
      task(i, ws);
      int d;
      {
        std::lock_guard<std::mutex> lk(m);
        d = ++done;
      }
      progress_.samples_done(u_, k_, d, n);
    });
  }

  void before_evaluation() override {
    if (sched_.cancelled(su_)) throw UnitCancelled{};
  }

 private:
  Scheduler& sched_;
  Worker& self_;
  std::int64_t u_, su_;
  int k_;
  Progress& progress_;
};

}  // namespace

// A series that is not finite would end up as "NaN" in the tables and as -2147483648 in the
// collection file, silently unusable. The run stops instead, before the blocks of the source
// depth are written, so the files keep their headers and the blocks already finished.
void check_finite_results(const GreenBuffer& grn, int nr, int nt, double zs) {
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c) {
      if (!compsel(t, c)) continue;
      for (int ir = 0; ir < nr; ++ir) {
        const cplx* s = grn.series(ir, c, t);
        for (int n = 1; n <= nt; ++n) {
          if (!std::isfinite(packed_sample(s, n))) {
            throw TiraxError(std::string(msg::ERR_NONFINITE_RESULT) + "\n" +
                             msg::AT_SOURCE_DEPTH + fmt::E(zs, 13, 4));
          }
        }
      }
    }
}

std::size_t UnitResult::bytes() const {
  std::size_t n = console.size() + receiver_record.size() + source_record.size();
  for (const auto& b : blocks) n += b.size();
  for (const auto& r : records) n += r.size();
  return n;
}

void write_unit(const UnitResult& r, TableSet& tables, CollectionFile& coll, std::ostream& out,
                int& nwarn) {
  out << r.console;
  if (r.j == 0) coll.write_bytes(r.receiver_record, false);
  nwarn += r.nwarn;
  if (r.failure) {
    out.flush();
    raise_failure(*r.failure);
  }
  coll.write_bytes(r.source_record, false);
  for (int t = 0; t < NSRC; ++t) {
    for (int c = 0; c < NCOMP; ++c) {
      if (!compsel(t, c)) continue;
      const auto k = static_cast<std::size_t>(t * NCOMP + c);
      if (r.i == 0) tables.write_text(t, c, r.blocks[k]);
      if (c < NCOMP_COLLECTION) coll.write_bytes(r.records[k], true);
    }
  }
  out.flush();
}

// One unit under way.
struct RunUnits::Unit {
  std::int64_t u = 0;
  int i = 0, j = 0;
  double zrec = 0, zs = 0;
  Sublayers sub;
  DepthGeometry geo;
  std::vector<std::pair<int, int>> subprofiles;  // (ir1, ir2), 0-based, inclusive
  // Packed time series of every distance: slots -1 .. (nt+1)/2, filled sub-profile by
  // sub-profile (each writes only its own distances).
  GreenBuffer series;
  // What each sub-profile left: its console lines, warnings, and failure.
  struct Part {
    std::string console;
    int nwarn = 0;
    std::optional<Failure> failure;
    bool cancelled = false;
  };
  std::vector<Part> parts;
  UnitResult result;
};

RunUnits::RunUnits(const RunSetup& setup, const BesselTable& jtab, Progress& progress,
                   SubprofileFn compute)
    : par_(setup.par),
      method_(*setup.method),
      model_(setup.model),
      jtab_(jtab),
      progress_(progress),
      compute_(std::move(compute)) {
  if (!compute_) {
    compute_ = [](SpectralContext& ctx, int isp, int ir1, int ir2) {
      tixspec(ctx, isp, ir1, ir2, ctx.par.nt, ctx.par.dt, ctx.par.accuracy);
    };
  }
}

RunUnits::~RunUnits() = default;

std::int64_t RunUnits::count() const {
  return static_cast<std::int64_t>(par_.nzrec) * static_cast<std::int64_t>(par_.nzs);
}

int RunUnits::admit(std::int64_t u) {
  std::unique_ptr<Unit>& p = slot(u);
  p = std::make_unique<Unit>();
  Unit& U = *p;
  U.u = u;
  U.i = static_cast<int>(u / par_.nzs);
  U.j = static_cast<int>(u % par_.nzs);
  U.zrec = par_.zrec(U.i);
  U.zs = par_.zs(U.j);
  UnitResult& R = U.result;
  R.u = u;
  R.i = U.i;
  R.j = U.j;
  std::string& con = R.console;
  if (U.j == 0) con += ' ' + std::string(msg::PROCEEDING_ZREC) + ' ' + fmt::free_real(U.zrec) + '\n';
  con += '\n' + std::string(msg::PROCESSING_SOURCE) + fmt::E(U.zs, 13, 4) + " m." + '\n';
  try {
    if (U.j == 0) {
      // The receiver's model layer, as the run's header takes it (source at the surface).
      Sublayers at_surface;
      build_sublayers(model_, U.zrec, 0.0, at_surface);
      R.receiver_record = receiver_record(
          U.zrec, model_, at_surface.lsub[static_cast<std::size_t>(at_surface.lrec)]);
    }
    build_sublayers(model_, U.zrec, U.zs, U.sub);
    compute_weights(par_, U.zrec, U.zs, U.geo);
    U.subprofiles = split_subprofiles(par_, U.geo);
    U.series.allocate(par_.nr, (par_.nt + 1) / 2 + 2);
    U.parts.resize(U.subprofiles.size());
  } catch (...) {
    R.failure = describe_failure(std::current_exception());
    U.subprofiles.clear();
  }
  progress_.unit_started(u, static_cast<int>(U.subprofiles.size()));
  return static_cast<int>(U.subprofiles.size());
}

void RunUnits::job(Scheduler* sched, std::int64_t u, int k, Worker& w) {
  Unit& U = *slot(u);
  Unit::Part& part = U.parts[static_cast<std::size_t>(k)];
  const std::int64_t su = u - offset_;
  if (sched && sched->cancelled(su)) {
    part.cancelled = true;
    return;
  }
  progress_.subprofile_started(u, k);
  std::ostringstream console;
  Diagnostics diag;
  diag.out = &console;
  try {
    const auto [ir1, ir2] = U.subprofiles[static_cast<std::size_t>(k)];
    // The spectral buffer of this sub-profile: its distances, and the slots it needs so far
    // (the driver makes room for more when the cut-off search asks for them).
    GreenBuffer buf;
    buf.allocate(ir2 - ir1 + 1, first_slots_needed(par_.nt) + 2, ir1);
    std::unique_ptr<JobRunner> runner;
    if (sched) runner = std::make_unique<JobRunner>(*sched, w, u, su, k, progress_);
    SpectralContext ctx{par_,   method_, model_, U.sub, U.geo,
                        jtab_,  *w.ws,   buf,    diag,  runner.get()};
    compute_(ctx, k + 1, ir1, ir2);
    const int mz = (par_.nt + 1) / 2;
    for (int t = 0; t < NSRC; ++t)
      for (int c = 0; c < NCOMP; ++c)
        for (int ir = ir1; ir <= ir2; ++ir) {
          const cplx* from = buf.series(ir, c, t);
          cplx* to = U.series.series(ir, c, t);
          for (int s = 1; s <= mz; ++s) series_slot(to, s) = series_slot(from, s);
        }
  } catch (const UnitCancelled&) {
    part.cancelled = true;
  } catch (...) {
    part.failure = describe_failure(std::current_exception());
    if (sched) sched->cancel_after(su);
  }
  part.console = console.str();
  part.nwarn = diag.nwarn;
  progress_.subprofile_ended(u, k);
}

void RunUnits::finish(Scheduler* sched, std::int64_t u) {
  Unit& U = *slot(u);
  UnitResult& R = U.result;
  bool complete = !R.failure;
  for (const Unit::Part& part : U.parts) {
    R.console += part.console;
    R.nwarn += part.nwarn;
    if (part.failure) {
      R.failure = part.failure;
      complete = false;
      break;
    }
    if (part.cancelled) {
      complete = false;
      break;
    }
  }
  if (complete) {
    try {
      const int nr = par_.nr, nt = par_.nt;
      check_finite_results(U.series, nr, nt, U.zs);
      const int src_layer = U.sub.lsub[static_cast<std::size_t>(U.sub.lsrc)];
      R.source_record = source_record(nt, U.zs, model_, src_layer);
      std::vector<double> cos(static_cast<std::size_t>(nr));
      std::vector<int> idec(static_cast<std::size_t>(nr));
      for (int t = 0; t < NSRC; ++t) {
        for (int c = 0; c < NCOMP; ++c) {
          if (!compsel(t, c)) continue;
          for (int ir = 0; ir < nr; ++ir)
            cos[static_cast<std::size_t>(ir)] = packed_sample(U.series.series(ir, c, t), 1);
          decimal_scale(U.series, t, c, nr, nt, idec.data());
          const auto k = static_cast<std::size_t>(t * NCOMP + c);
          if (U.i == 0)
            R.blocks[k] = table_block(U.j, U.zs, model_, src_layer, cos.data(), idec.data(),
                                      U.series, t, c, nr, nt);
          if (c < NCOMP_COLLECTION)
            R.records[k] = data_record(t, c, cos.data(), idec.data(), U.series, nr, nt);
        }
      }
    } catch (...) {
      R.failure = describe_failure(std::current_exception());
      if (sched) sched->cancel_after(u - offset_);
    }
  }
  // Only the result is kept until the unit is written.
  U.series = GreenBuffer{};
  U.parts.clear();
  U.parts.shrink_to_fit();
}

void RunUnits::run(Scheduler& sched, TableSet& tables, CollectionFile& coll, std::ostream& out,
                   int& nwarn, std::int64_t first) {
  ring_ = UnitRing<std::unique_ptr<Unit>>(sched.window());
  offset_ = first;
  Scheduler::Hooks hooks;
  hooks.admit = [&](std::int64_t su) { return admit(su + first); };
  hooks.job = [&](std::int64_t su, int k, Worker& w) { job(&sched, su + first, k, w); };
  hooks.finish = [&](std::int64_t su, Worker&) { finish(&sched, su + first); };
  hooks.write = [&](std::int64_t su) {
    std::unique_ptr<Unit>& p = slot(su + first);
    progress_.clear();
    write_unit(p->result, tables, coll, out, nwarn);
    progress_.unit_written(su + first);
    p.reset();
  };
  sched.run(count() - first, hooks);
}

}  // namespace tirax

namespace tirax {

UnitResult RunUnits::compute_one(Scheduler& sched, std::int64_t u) {
  ring_ = UnitRing<std::unique_ptr<Unit>>(1);
  offset_ = u;
  UnitResult out;
  Scheduler::Hooks hooks;
  hooks.admit = [&](std::int64_t) { return admit(u); };
  hooks.job = [&](std::int64_t, int k, Worker& w) { job(&sched, u, k, w); };
  hooks.finish = [&](std::int64_t, Worker&) { finish(&sched, u); };
  hooks.write = [&](std::int64_t) {
    out = std::move(slot(u)->result);
    slot(u).reset();
  };
  sched.run(1, hooks);
  return out;
}

}  // namespace tirax
