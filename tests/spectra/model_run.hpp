#pragma once
// A run of the spectral synthesis over the whole chain (input, layer model, sublayers, weights,
// sub-profiles, wavenumber integration) for one receiver depth and one source depth; the buffer
// is kept for inspection.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/context.hpp"
#include "driver/input.hpp"
#include "driver/weights.hpp"
#include "model/layers.hpp"
#include "spectra/spectra_core.hpp"
#include "spectra/tixspec.hpp"
#include "wavenumber/bessel.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax::testing {

inline const BesselTable& shared_bessel_table() {
  static const BesselTable tab = [] {
    BesselTable t;
    bessel_tables(t);
    return t;
  }();
  return tab;
}

// The number of frequencies from the cut-off line of the console.
inline int frequencies_used(const std::string& console) {
  std::istringstream in(console);
  for (std::string l; std::getline(in, l);)
    if (l.find(" frequencies will be used") != std::string::npos) return std::stoi(l.substr(0, 6));
  return 0;
}

// One receiver depth, one source depth, a few distances; the buffer is kept for inspection.
struct ModelRun {
  RunParams par;
  const Method& method;
  LayerModel model;
  Sublayers sub;
  DepthGeometry geo;
  std::unique_ptr<WvintWorkspace> ws = std::make_unique<WvintWorkspace>();
  std::unique_ptr<GreenBuffer> grn = std::make_unique<GreenBuffer>();
  std::ostringstream console;
  Diagnostics diag;

  // profile: "depth vp vs rho etk etm alpha" lines (km, km/s, kg/m^3, Pa s); surfwater 0 loads
  // the surface with water.
  ModelRun(const std::string& distances, double zrec_km, double zs_km, int nt, double days,
           double gfactor, const std::vector<std::string>& profile, double accuracy = 0.05,
           bool accurate = false, int surfwater = 1)
      : method(method_for(accurate)) {
    std::ostringstream in;
    in << zrec_km << " " << zrec_km << " 1.0 " << surfwater << "\n"
       << distances << "\n1 " << zs_km << " " << zs_km << "\n"
       << nt << " " << days << "\n" << accuracy << "\n" << gfactor << "\n'./'\n'uz' 'ur' 'ut'\n"
       << "'szz' 'srr' 'stt' 'szr' 'srt' 'stz'\n'tr' 'tt' 'rot' 'gd' 'gr'\n"
       << profile.size() << "\n";
    for (std::size_t i = 0; i < profile.size(); ++i) in << i + 1 << " " << profile[i] << "\n";
    std::istringstream is(in.str());
    par = read_input(is, "model.inp");
    diag.out = &console;
    discretize_model(build_gradient_layers(par), model, console);
    grn->allocate(par.nr);
    build_sublayers(model, par.zrec1, par.zs1, sub);
    compute_weights(par, par.zrec1, par.zs1, geo);
    SpectralContext ctx{par, method, model, sub, geo, shared_bessel_table(), *ws, *grn, diag};
    int isp = 0;
    for (const auto& [ir1, ir2] : split_subprofiles(par, geo))
      tixspec(ctx, ++isp, ir1, ir2, par.nt, par.dt, par.accuracy);
  }
  double sample(int n, int ir, int c, int t) const {
    return n % 2 ? grn->at((n + 1) / 2, ir, c, t).real() : grn->at(n / 2, ir, c, t).imag();
  }
};

}  // namespace tirax::testing
