// libFuzzer target: arbitrary bytes as an input file, read and checked, the layer model built
// from it, and the per-depth geometry (sublayers, smoothing lengths, sub-profile split) that a
// run prepares before the first wavenumber integration. Any input must end either in a normal
// return or in a TiraxError; a crash, a hang, a sanitizer report or any other exception is a
// finding. An accepted input must moreover give the values the computation relies on: the
// checks below abort (a finding too) when one of them does not hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/error.hpp"
#include "common/state.hpp"
#include "driver/input.hpp"
#include "driver/setup.hpp"
#include "driver/weights.hpp"
#include "model/layers.hpp"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "accepted input breaks: %s\n", what);
    std::abort();
  }
}

bool finite_nonneg(double x) { return std::isfinite(x) && x >= 0.0; }

// What every accepted input guarantees to the layer model and the spectral computation.
void check_params(const tirax::RunParams& par) {
  require(par.nr >= 1 && par.nr <= tirax::NRMAX, "1 <= nr <= 401");
  for (int i = 0; i < par.nr; ++i) require(finite_nonneg(par.r[static_cast<std::size_t>(i)]), "distance finite, >= 0");
  for (int i = 1; i < par.nr; ++i)
    require(par.r[static_cast<std::size_t>(i)] > par.r[static_cast<std::size_t>(i - 1)], "distances increase");
  require(par.nzs >= 1 && par.nzs <= tirax::NZSMAX, "1 <= nzs <= 50");
  for (int j = 0; j < par.nzs; ++j) require(finite_nonneg(par.zs(j)), "source depth finite, >= 0");
  require(par.nzrec >= 0, "nzrec >= 0");
  require(par.nt >= 1 && par.nt <= tirax::NTMAX, "1 <= nt <= 2048");
  require(std::isnormal(par.dt) && par.dt > 0.0, "dt normal, > 0");
  require(std::isfinite(1.0 / (2.0 * par.nt * par.dt)), "frequency step finite");
  require(par.accuracy > 0.0 && par.accuracy < 1.0, "0 < accuracy < 1");
  require(std::isfinite(par.gfactor) && par.gfactor >= 0.0, "gfactor finite, >= 0");
  require(finite_nonneg(par.buoymax), "buoymax finite, >= 0");
  require(!par.outdir.empty(), "output directory given");
  require(par.nprof >= 1 && static_cast<int>(par.profile.size()) == par.nprof, "profile size");
  for (const auto& p : par.profile) {
    require(std::isfinite(p.depth), "profile depth finite");
    require(std::isfinite(p.la) && p.la > 0.0, "la > 0");
    require(finite_nonneg(p.mu), "mu >= 0");
    require(std::isfinite(p.rho) && p.rho > 0.0, "rho > 0");
    require(p.alpha > 0.0 && p.alpha <= 1.0, "0 < alpha <= 1");
    require(finite_nonneg(p.etk) && finite_nonneg(p.etm), "viscosities finite, >= 0");
  }
}

void check_model(const tirax::LayerModel& m) {
  require(m.nlay >= 1 && m.nlay <= tirax::LMAX, "1 <= nlay <= 100");
  for (int l = 0; l < m.nlay; ++l) {
    const auto i = static_cast<std::size_t>(l);
    require(finite_nonneg(m.thick[i]), "thickness finite, >= 0");
    require(std::isfinite(m.mu[i]) && m.mu[i] > 0.0, "model layer mu > 0");
    require(std::isfinite(m.la[i]) && m.la[i] > 0.0, "model layer la > 0");
    require(std::isfinite(m.rho[i]) && m.rho[i] > 0.0, "model layer rho > 0");
  }
}

void check_depth(const tirax::RunParams& par, const tirax::LayerModel& model,
                 const tirax::Sublayers& sub, double zrec, double zs) {
  require(sub.nsub >= 1 && sub.nsub <= tirax::NSUBMAX, "1 <= nsub <= nsubmax");
  require(sub.lsrc >= 0 && sub.lsrc < sub.nsub, "source sublayer found");
  require(sub.lrec >= 0 && sub.lrec < sub.nsub, "receiver sublayer found");
  for (int k = 0; k < sub.nsub; ++k) {
    const auto i = static_cast<std::size_t>(k);
    require(sub.lsub[i] >= 0 && sub.lsub[i] < model.nlay, "sublayer's model layer in range");
    require(finite_nonneg(sub.hsub[i]), "sublayer thickness finite, >= 0");
  }
  tirax::DepthGeometry geo;
  tirax::compute_weights(par, zrec, zs, geo);
  int next = 0;
  for (const auto& [ir1, ir2] : tirax::split_subprofiles(par, geo)) {
    require(ir1 == next && ir2 >= ir1 && ir2 < par.nr, "sub-profiles cover the list in order");
    next = ir2 + 1;
    // Centre distance of the sub-profile: the wavenumber limit is 4 pi / rc.
    const double rc = (par.r[static_cast<std::size_t>(ir1)] + par.r[static_cast<std::size_t>(ir2)]) / 2.0 +
                      geo.rsmooth[static_cast<std::size_t>(ir1)];
    require(std::isfinite(rc) && rc > 0.0, "centre distance finite, > 0");
  }
  require(next == par.nr, "sub-profiles end at the last distance");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tirax::RunParams par;
  try {
    par = tirax::read_input(in, "fuzz.inp");
  } catch (const tirax::TiraxError&) {
    return 0;
  }
  check_params(par);
  const tirax::GradientLayers grad = tirax::build_gradient_layers(par);
  tirax::LayerModel model;
  std::ostringstream listing;
  try {
    if (tirax::discretize_model(grad, model, listing) != 0) return 0;  // lmax overflow: fatal
    tirax::check_run(par, tirax::DEFAULT_METHOD, model);
  } catch (const tirax::TiraxError&) {
    return 0;
  }
  check_model(model);
  tirax::Sublayers sub;
  // A few receiver depths are enough: the rest repeat the same construction.
  for (int i = 0; i < par.nzrec && i < 4; ++i) {
    for (int j = 0; j < par.nzs; ++j) {
      tirax::build_sublayers(model, par.zrec(i), par.zs(j), sub);
      check_depth(par, model, sub, par.zrec(i), par.zs(j));
    }
  }
  return 0;
}
