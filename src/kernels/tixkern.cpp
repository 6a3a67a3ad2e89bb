#include "kernels/tixkern.hpp"

#include "kernels/kogpsv.hpp"
#include "kernels/kogref.hpp"
#include "kernels/tixsh.hpp"

namespace tirax {

void tixkern(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, cplx la_ref,
             cplx mu_ref, Kern& kern) {
  kern.fill(cplx(0.0, 0.0));
  ws.kernref.fill(cplx(0.0, 0.0));
  ws.nogravity = no_buoyancy(k, in.gfactor, in.buoymax);
  kogpsv(in, ws, diag, k, kern);
  tixsh(in, ws, diag, k, kern);
  kogref(in.sub, in.jumps, diag, k, la_ref, mu_ref, ws.kernref);
  for (int e = 0; e < 32; ++e) kern[e] = kern[e] - ws.kernref[e];
}

}  // namespace tirax
