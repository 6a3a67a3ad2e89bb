#include "driver/run.hpp"

#include <cmath>
#include <ctime>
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
#include "driver/tables.hpp"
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

// Sets slots 1..NFMAX of every series of distances 0..nr-1 to zero.
void clear_buffer(GreenBuffer& grn, int nr) {
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      for (int ir = 0; ir < nr; ++ir) {
        cplx* s = grn.series(ir, c, t);
        for (int k = 1; k <= NFMAX; ++k) s[k + 1] = cplx(0.0, 0.0);
      }
}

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

int run_tirax(const Options& opt, std::istream& in, std::ostream& out) {
  welcome_banner(out);
  Diagnostics diag;
  diag.out = &out;
  diag.nwarn = 0;

  const std::string name = input_file_name(opt, in, out);
  const std::time_t start = std::time(nullptr);

  const RunParams par = read_input_file(name);

  // Layer model; nothing has been written to the output directory so far.
  const GradientLayers grad = build_gradient_layers(par);
  LayerModel model;
  out << ' ' << msg::MODEL_TITLE << '\n';
  if (discretize_model(grad, model, out) != 0) throw TiraxError(msg::ERR_LMAX);
  check_model_values(model);
  check_singular_geometry(par, model);

  Sublayers sub;
  build_sublayers(model, par.zrec1, 0.0, sub);

  TableSet tables;
  tables.create(par, model, sub);
  CollectionFile coll;
  coll.create(par, model);

  auto jtab = std::make_unique<BesselTable>();
  bessel_tables(*jtab);
  auto ws = std::make_unique<WvintWorkspace>();
  auto grn = std::make_unique<GreenBuffer>();
  grn->allocate(par.nr);
  DepthGeometry geo;
  // Per-block working rows: coseismic values and decimal exponents of one (source type,
  // component), index = distance.
  std::vector<double> cos(static_cast<std::size_t>(par.nr));
  std::vector<int> idec(static_cast<std::size_t>(par.nr));

  for (int i = 0; i < par.nzrec; ++i) {
    const double zrec = par.zrec(i);
    out << ' ' << msg::PROCEEDING_ZREC << ' ' << fmt::free_real(zrec) << '\n';
    build_sublayers(model, zrec, 0.0, sub);
    coll.write_receiver(zrec, model, sub.lsub[static_cast<std::size_t>(sub.lrec)]);

    for (int j = 0; j < par.nzs; ++j) {
      const double zs = par.zs(j);
      out << '\n' << msg::PROCESSING_SOURCE << fmt::E(zs, 13, 4) << " m." << '\n';
      build_sublayers(model, zrec, zs, sub);
      clear_buffer(*grn, par.nr);
      compute_weights(par, zrec, zs, geo);
      SpectralContext ctx{par, model, sub, geo, *jtab, *ws, *grn, diag};
      int isp = 0;
      for (const auto& [ir1, ir2] : split_subprofiles(par, geo)) {
        tixspec(ctx, ++isp, ir1, ir2, par.nt, par.dt, par.accuracy);
      }

      check_finite_results(*grn, par.nr, par.nt, zs);

      const int src_layer = sub.lsub[static_cast<std::size_t>(sub.lsrc)];
      coll.write_source(par.nt, zs, model, src_layer);
      for (int t = 0; t < NSRC; ++t) {
        for (int c = 0; c < NCOMP; ++c) {
          if (!compsel(t, c)) continue;
          for (int ir = 0; ir < par.nr; ++ir) {
            cos[static_cast<std::size_t>(ir)] = packed_sample(grn->series(ir, c, t), 1);
          }
          decimal_scale(*grn, t, c, par.nr, par.nt, idec.data());
          if (i == 0) {
            tables.write_block(t, c, j, zs, model, src_layer, cos.data(), idec.data(), *grn,
                               par.nr, par.nt);
          }
          if (c < NCOMP_COLLECTION) {
            coll.write_data(t, c, cos.data(), idec.data(), *grn, par.nr, par.nt);
          }
        }
      }
    }
  }

  coll.close();
  tables.close_all();
  const long long runtime = static_cast<long long>(std::time(nullptr) - start);
  closing_banner(out, runtime, diag.nwarn);
  out.flush();
  return EXIT_OK;
}

}  // namespace tirax
