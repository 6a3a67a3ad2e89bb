// Kernel driver: limits and identities that hold independently of the propagator arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/messages.hpp"
#include "kernels/kogpsv.hpp"
#include "kernels/kogref.hpp"
#include "kernels/layer_fixture.hpp"
#include "kernels/tixkern.hpp"
#include "kernels/tixsh.hpp"
#include "model/rheology.hpp"
#include "wavenumber/jumps.hpp"

namespace tirax {
namespace {

using testing::LayerSpec;
using testing::make_model;
using testing::make_sublayers;

// Everything one tixkern call needs, built like the wavenumber integration does: moduli at s,
// source jumps with the source-layer moduli, reference = receiver layer.
struct KernelCase {
  LayerModel model;
  Sublayers sub;
  Moduli mod;
  Jumps jumps;
  double gfactor = 1.0, buoymax = 0.0;
  int surfwater = 1;
  std::unique_ptr<KernelWorkspace> ws = testing::make_workspace();
  std::ostringstream out;
  Diagnostics diag;

  KernelCase(const std::vector<LayerSpec>& layers, double zrec, double zs, cplx s, double gf,
        int sw = 1)
      : model(make_model(layers)), gfactor(gf), surfwater(sw) {
    sub = make_sublayers(model, zrec, zs);
    complex_moduli(model, s, 0, mod);
    sjumps(model, sub, mod, 1.0, jumps);
    rjumps(1.0, la_ref(), mu_ref(), jumps);
    buoymax = testing::buoymax_of(model);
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

[[maybe_unused]] bool finite(const Kern& k) {
  for (const cplx& v : k)
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
  return true;
}

const std::vector<LayerSpec> kHalfSpace = {{0.0, 6000.0, 3464.0, 2700.0, 0.0, 1.0e18, 1.0}};

// In a homogeneous half-space without gravity the layered problem is the reference problem:
// the reduced kernels 0..5 vanish for every source type, level and wavenumber.
TEST(Tixkern, HomogeneousHalfSpaceWithoutGravityReducesToZero) {
  struct Case {
    double zrec, zs;
    int surfwater;
  };
  const Case cases[] = {{0.0, 5000.0, 1}, {0.0, 5000.0, 0}, {2000.0, 5000.0, 1},
                        {5000.0, 5000.0, 0}, {9000.0, 5000.0, 1}, {3000.0, 0.0, 1}};
  const cplx svals[] = {cplx(0.0, 0.0), cplx(1.0e-8, 3.0e-8)};  // elastic, Maxwell at complex s
  for (const Case& c : cases)
    for (cplx s : svals)
      for (double k : {1.0e-5, 3.0e-4, 2.0e-3}) {
        KernelCase st(kHalfSpace, c.zrec, c.zs, s, 0.0, c.surfwater);
        const Kern kern = st.run(k);
        for (int i = 0; i < 6; ++i) {
          double scale = 0.0;
          // the one-sided values are at least half the jump, even where their mean is 0
          for (int t = 0; t < 4; ++t)
            scale = std::max({scale, std::abs(st.ws->kernref[8 * t + i]),
                              std::abs(st.jumps.rjump0[8 * t + i] + k * st.jumps.rjump1[8 * t + i])});
          for (int t = 0; t < 4; ++t)
            EXPECT_LE(std::abs(kern[8 * t + i]), 1e-11 * scale)
                << "zrec " << c.zrec << " zs " << c.zs << " k " << k << " t " << t << " i " << i;
        }
        EXPECT_EQ(st.diag.nwarn, 0);
      }
}

}  // namespace
}  // namespace tirax
