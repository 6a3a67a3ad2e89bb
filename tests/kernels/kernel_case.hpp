#pragma once
// One complete kernel evaluation set up the way the wavenumber integration does it: complex
// moduli at s, source jumps with the source-layer moduli, reference medium = receiver layer.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "kernels/layer_fixture.hpp"
#include "kernels/tixkern.hpp"
#include "model/rheology.hpp"
#include "wavenumber/jumps.hpp"

namespace tirax::testing {

struct KernelSetup {
  LayerModel model;
  Sublayers sub;
  Moduli mod;
  Jumps jumps;
  double gfactor = 1.0, buoymax = 0.0;
  int surfwater = 1;
  bool conditioned = false;  // the conditioned buoyancy basis of the accurate method
  std::unique_ptr<KernelWorkspace> ws = make_workspace();
  std::ostringstream out;
  Diagnostics diag;

  KernelSetup(const std::vector<LayerSpec>& layers, double zrec, double zs, cplx s, double gf,
              int sw = 1, RunMode mode = RunMode::relaxed)
      : model(make_model(layers)), gfactor(gf), surfwater(sw) {
    sub = make_sublayers(model, zrec, zs);
    complex_moduli(model, s, mode, mod);
    sjumps(model, sub, mod, 1.0, jumps);
    rjumps(1.0, la_ref(), mu_ref(), jumps);
    buoymax = buoymax_of(model);
    diag.out = &out;
  }
  cplx la_ref() const { return mod.la_c[sub.lsub[sub.lrec]]; }
  cplx mu_ref() const { return mod.mu_c[sub.lsub[sub.lrec]]; }
  KernelInput input() const {
    return {model, sub, mod, jumps, gfactor, buoymax, surfwater, conditioned};
  }
  Kern run(double k) {
    Kern kern;
    tixkern(input(), *ws, diag, k, la_ref(), mu_ref(), kern);
    return kern;
  }
};

// Natural size of each kernel component for tolerances: the largest of the given kernel values,
// the unreduced reference values and the jumps, with stresses at least k*mu times the
// displacements, the potential at least 4 pi G rho/k times them and the gravity at least k times
// the potential. A value that is 0 by a boundary condition or a cancellation is thus compared on
// the scale of its neighbours.
inline std::array<double, 8> natural_scales(const KernelSetup& ks, const Kern& kern, double k) {
  double size[8] = {};
  for (int i = 0; i < 8; ++i)
    for (int t = 0; t < 4; ++t)
      size[i] = std::max({size[i], std::abs(kern[8 * t + i]), std::abs(ks.ws->kernref[8 * t + i]),
                          std::abs(ks.jumps.sjump0[8 * t + i] + k * ks.jumps.sjump1[8 * t + i])});
  const double disp = std::max({size[0], size[2], size[4]});
  const double stress = std::max({size[1], size[3], size[5], k * std::abs(ks.mu_ref()) * disp});
  double rho = 0.0;
  for (int l = 0; l < ks.model.nlay; ++l) rho = std::max(rho, ks.model.rho[l]);
  const double pot = std::max(size[6], FOURPIG * rho * disp / k);
  return {disp, stress, disp, stress, disp, stress, pot, std::max(size[7], k * pot)};
}

}  // namespace tirax::testing
