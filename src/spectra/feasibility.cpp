#include "spectra/feasibility.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "model/feasibility.hpp"
#include "model/rheology.hpp"
#include "spectra/frequencies.hpp"

namespace tirax {

// The complex shear modulus of a viscoelastic layer is a quotient formed without range reduction
// (model/rheology.cpp): numerator times the conjugate denominator over its squared modulus. With
// X = etm |s| and R = |alpha mu/(1 - alpha) + etk s| the largest intermediate products are about
//   Maxwell body            mu X^2
//   standard linear solid   mu R^2
//   Burgers body            mu (R X)^2  (numerator R mu X times the denominator, about R X),
// and |s| reaches 2 pi (2 NFMAX - 1) df ~ 1.3e4 df ~ 6.4e3/window: a window that is too short
// for the viscosities, or viscosities too large for the window, overflow them (for mu = 3e10 Pa
// and a Maxwell etm = 1e19 Pa s a window below about 6e-132 days; for a Burgers layer with
// etk = 1e18 and etm = 1e19 Pa s one below about 1e-57 days; for one year, etk or etm above
// about 1e140 Pa s). Long windows cannot overflow: small |s| only relaxes the layer. Rather
// than a bound on these estimates, the check evaluates the rheology itself at every complex
// frequency the run can use, so that what it accepts is exactly what the computation can do.
void check_rheology_range(const RunParams& par, const Method& method, const LayerModel& model) {
  bool viscous = false;
  for (int l = 0; l < model.nlay; ++l)
    viscous = viscous || !model.elastic[static_cast<std::size_t>(l)];
  if (!viscous) return;
  const double df = 1.0 / (2.0 * static_cast<double>(par.nt) * par.dt);
  const double sigma = method.damping_sigma(df);
  const std::string at_time = std::string("\n") + msg::AT_INPUT_LINE +
                              std::to_string(par.time_line.lineno) + ": " +
                              par.time_line.text + "\n";
  Moduli mod;
  auto check = [&](cplx s, RunMode mode) {
    complex_moduli(model, s, mode, mod);
    // Smallest and largest |la| and |mu| over the layers: the moduli at s must keep the
    // contrast that check_contrasts asks of the elastic ones (a standard linear solid with a
    // tiny alpha relaxes to alpha mu, for instance).
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    for (int l = 0; l < model.nlay; ++l) {
      const auto i = static_cast<std::size_t>(l);
      const cplx la = mod.la_c[i], mu = mod.mu_c[i];
      const bool ok = std::isfinite(la.real()) && std::isfinite(la.imag()) &&
                      std::isfinite(mu.real()) && std::isfinite(mu.imag()) && mu != 0.0;
      if (!ok) {
        throw TiraxError(std::string(msg::ERR_RHEOLOGY_RANGE) + at_time + msg::WITH_MODEL_LAYER +
                         std::to_string(l + 1));
      }
      const double a[2] = {std::abs(la), std::abs(mu)};
      for (int p = 0; p < 2; ++p) {
        const auto low = static_cast<std::size_t>(p == 0 ? lo[0] : lo[1]);
        const auto high = static_cast<std::size_t>(p == 0 ? hi[0] : hi[1]);
        const double vlo = std::abs(p == 0 ? mod.la_c[low] : mod.mu_c[low]);
        const double vhi = std::abs(p == 0 ? mod.la_c[high] : mod.mu_c[high]);
        if (a[p] < vlo) lo[p] = l;
        if (a[p] > vhi) hi[p] = l;
      }
    }
    for (int p = 0; p < 2; ++p) {
      const auto low = static_cast<std::size_t>(lo[p]), high = static_cast<std::size_t>(hi[p]);
      const double vlo = std::abs(p == 0 ? mod.la_c[low] : mod.mu_c[low]);
      const double vhi = std::abs(p == 0 ? mod.la_c[high] : mod.mu_c[high]);
      if (!(vhi <= PARAM_CONTRAST_MAX * vlo)) {
        throw TiraxError(std::string(msg::ERR_MODULI_CONTRAST) + at_time + msg::WITH_MODEL_LAYERS +
                         std::to_string(std::min(lo[p], hi[p]) + 1) + " and " +
                         std::to_string(std::max(lo[p], hi[p]) + 1));
      }
    }
  };
  // The step refinement, at every nt; the fully relaxed state for nt = 2; the cut-off search
  // and the frequency samples for nt >= 3.
  check(refinement_frequency(sigma, df), RunMode::transient);
  if (par.nt == 2) check(cplx(0.0, 0.0), RunMode::relaxed);
  if (par.nt >= 3)
    for (int j = 0; j < NPROBE; ++j) check(sample_frequency(sigma, df, j), RunMode::transient);
}

}  // namespace tirax
