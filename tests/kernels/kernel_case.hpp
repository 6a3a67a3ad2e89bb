#pragma once
// One complete kernel evaluation set up the way the wavenumber integration does it: complex
// moduli at s, source jumps with the source-layer moduli, reference medium = receiver layer.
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
  std::unique_ptr<KernelWorkspace> ws = make_workspace();
  std::ostringstream out;
  Diagnostics diag;

  KernelSetup(const std::vector<LayerSpec>& layers, double zrec, double zs, cplx s, double gf,
              int sw = 1, int mode = 0)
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
  KernelInput input() const { return {model, sub, mod, jumps, gfactor, buoymax, surfwater}; }
  Kern run(double k) {
    Kern kern;
    tixkern(input(), *ws, diag, k, la_ref(), mu_ref(), kern);
    return kern;
  }
};

}  // namespace tirax::testing
