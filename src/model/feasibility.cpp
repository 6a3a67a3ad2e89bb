#include "model/feasibility.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {
namespace {

// With gravity: largest ratio between the buoyancy wavenumbers rho g/K of two model layers.
// Gravity is switched on up to k = 1e6 times the largest of them; a layer whose own buoyancy
// wavenumber is 1e10 times smaller sees its gravity modes merge with the elastic ones to the
// last digit and the layer matrices turn into NaN.
constexpr double BUOYANCY_CONTRAST_MAX = 1.0e6;
// Largest growth exponent of the buoyancy modes across one model layer: exp(600) = 4e260 leaves
// room for the mode vectors it multiplies before the largest double, 1.8e308.
constexpr double BUOYANCY_GROWTH_MAX = 600.0;

}  // namespace

void check_model_values(const LayerModel& model) {
  for (int l = 0; l < model.nlay; ++l) {
    const auto i = static_cast<std::size_t>(l);
    bool ok = std::isfinite(model.thick[i]) && model.la[i] > 0.0 && model.mu[i] > 0.0 &&
              model.rho[i] > 0.0;
    for (double x : model.params(l)) ok = ok && std::isfinite(x);
    if (!ok) {
      throw TiraxError(std::string(msg::ERR_MODEL_NOT_FINITE) + "\n" + msg::AT_MODEL_LAYER +
                       std::to_string(l + 1));
    }
  }
}

// With gravity the P-SV layer matrices (kernels/kogmat.cpp) hold buoyancy modes that grow
// across a layer like exp(q z/(k + gamma)); the exponent is largest for k -> 0, where it is
// rho g' z / sqrt(kappa M) <= rho g' z / K (g' = gfactor g, K = la + 2 mu/3 the bulk modulus,
// which the rheology keeps elastic, M = K + 4 mu/3 with Re mu >= 0). z runs over the thickness
// of a layer, and in the half-space down to the deepest receiver or source. Beyond
// BUOYANCY_GROWTH_MAX the modes, and then the results, overflow.
void check_buoyancy_growth(const RunParams& par, const LayerModel& model) {
  if (!(par.gfactor > 0.0)) return;
  double deepest = std::max(par.zs1, par.zs2);
  if (par.nzrec >= 1) deepest = std::max({deepest, par.zrec(0), par.zrec(par.nzrec - 1)});
  double top = 0.0;  // top of the current model layer
  for (int l = 0; l < model.nlay; ++l) {
    const auto i = static_cast<std::size_t>(l);
    const bool halfspace = l + 1 == model.nlay;
    const double z = halfspace ? std::max(deepest - top, 0.0) : model.thick[i];
    const double K = model.la[i] + 2.0 * model.mu[i] / 3.0;
    const double growth = par.gfactor * (model.rho[i] * G0 / K) * z;
    if (!(growth <= BUOYANCY_GROWTH_MAX)) {
      throw TiraxError(std::string(msg::ERR_BUOYANCY_GROWTH) + "\n" + msg::AT_INPUT_LINE +
                       std::to_string(par.gravity_line.lineno) + ": " + par.gravity_line.text +
                       "\n" + msg::WITH_MODEL_LAYER + std::to_string(l + 1));
    }
    top += model.thick[i];
  }
}

void check_contrasts(const RunParams& par, const LayerModel& model) {
  auto ref = [](const char* problem, int a, int b) {
    return std::string(problem) + "\n" + msg::WITH_MODEL_LAYERS + std::to_string(a + 1) + " and " +
           std::to_string(b + 1);
  };
  // Indices of the smallest and the largest positive value of f over the model layers.
  auto extremes = [&](auto f, int& lo, int& hi) {
    lo = hi = -1;
    for (int l = 0; l < model.nlay; ++l) {
      const double v = f(static_cast<std::size_t>(l));
      if (!(v > 0.0)) continue;
      if (lo < 0 || v < f(static_cast<std::size_t>(lo))) lo = l;
      if (hi < 0 || v > f(static_cast<std::size_t>(hi))) hi = l;
    }
  };
  for (int p : {P_LA, P_MU, P_RHO}) {
    int lo, hi;
    const auto field = LayerModel::FIELD[static_cast<std::size_t>(p)];
    extremes([&](std::size_t i) { return (model.*field)[i]; }, lo, hi);
    if (lo >= 0 && !(model.params(hi)[p] <= PARAM_CONTRAST_MAX * model.params(lo)[p])) {
      throw TiraxError(ref(msg::ERR_PARAM_CONTRAST, std::min(lo, hi), std::max(lo, hi)));
    }
  }
  if (!(par.gfactor > 0.0)) return;
  auto buoyancy = [&](std::size_t i) {
    return model.rho[i] * G0 / (model.la[i] + 2.0 * model.mu[i] / 3.0);
  };
  int lo, hi;
  extremes(buoyancy, lo, hi);
  if (lo >= 0 && !(buoyancy(static_cast<std::size_t>(hi)) <=
                   BUOYANCY_CONTRAST_MAX * buoyancy(static_cast<std::size_t>(lo)))) {
    throw TiraxError(std::string(msg::ERR_BUOYANCY_CONTRAST) + "\n" + msg::AT_INPUT_LINE +
                     std::to_string(par.gravity_line.lineno) + ": " + par.gravity_line.text + "\n" +
                     msg::WITH_MODEL_LAYERS + std::to_string(std::min(lo, hi) + 1) + " and " +
                     std::to_string(std::max(lo, hi) + 1));
  }
}

}  // namespace tirax
