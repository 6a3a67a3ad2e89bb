#include "driver/run.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/context.hpp"
#include "common/diagnostics.hpp"
#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"
#include "driver/collection.hpp"
#include "driver/console.hpp"
#include "driver/input.hpp"
#include "driver/options.hpp"
#include "driver/progress.hpp"
#include "driver/scheduler.hpp"
#include "driver/tables.hpp"
#include "driver/units.hpp"
#include "driver/weights.hpp"
#include "model/layers.hpp"
#include "spectra/tixspec.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax {
namespace {

std::string input_file_name(const Options& opt, std::istream& in, std::ostream& out) {
  if (opt.inputfile) return *opt.inputfile;
  out << msg::PROMPT_INPUT << std::flush;
  std::string name;
  if (!std::getline(in, name)) throw TiraxError(msg::ERR_NO_INPUT_NAME);
  if (!name.empty() && name.back() == '\r') name.pop_back();
  // Blanks around the typed name carry no meaning.
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) throw TiraxError(msg::ERR_NO_INPUT_NAME);
  name.erase(0, first);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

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

RunSetup start_run(const Options& opt, std::istream& in, std::ostream& out) {
  welcome_banner(out);
  RunSetup setup;
  setup.inputfile = input_file_name(opt, in, out);
  setup.start = std::time(nullptr);
  setup.par = read_input_file(setup.inputfile);
  setup.par.accurate = opt.accurate;
  if (setup.par.accurate) out << msg::ACCURATE_MODE << '\n';
  build_model(setup.par, setup.model, out);
  return setup;
}

void build_model(const RunParams& par, LayerModel& model, std::ostream& listing) {
  // Layer model; nothing has been written to the output directory so far.
  const GradientLayers grad = build_gradient_layers(par);
  listing << ' ' << msg::MODEL_TITLE << '\n';
  if (discretize_model(grad, model, listing) != 0) throw TiraxError(msg::ERR_LMAX);
  check_run(par, model);
}

void OutputSet::create(const RunParams& par, const LayerModel& model) {
  Sublayers sub;
  build_sublayers(model, par.zrec1, 0.0, sub);
  tables.create(par, model, sub);
  coll.create(par, model);
}

void OutputSet::close() {
  coll.close();
  tables.close_all();
}

void end_run(const RunSetup& setup, int nwarn, std::ostream& out) {
  const long long runtime = static_cast<long long>(std::time(nullptr) - setup.start);
  closing_banner(out, runtime, nwarn);
  out.flush();
}

int run_tirax(const Options& opt, std::istream& in, std::ostream& out) {
  const RunSetup setup = start_run(opt, in, out);
  const RunParams& par = setup.par;
  OutputSet files;
  files.create(par, setup.model);

  auto jtab = std::make_unique<BesselTable>();
  bessel_tables(*jtab);

  // The units (receiver depth, source depth) are computed on the threads of the pool and
  // written in the order of the serial loops; at most units_held(nthreads) of them are held.
  const int nthreads = opt.threads > 0 ? opt.threads : available_cores();
  Progress progress(stderr_is_terminal(), std::cerr,
                    static_cast<std::int64_t>(par.nzrec) * par.nzs, par.nzrec, par.nzs);
  RunUnits units(par, setup.model, *jtab, progress);
  Scheduler sched(nthreads, units_held(nthreads));
  int nwarn = 0;
  units.run(sched, files.tables, files.coll, out, nwarn);
  progress.finish();

  files.close();
  end_run(setup, nwarn, out);
  return EXIT_OK;
}

}  // namespace tirax
