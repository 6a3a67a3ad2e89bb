#pragma once
// Kernel driver: the reduced wavenumber kernels of the four point sources at the receiver level.
#include "common/diagnostics.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// True when the buoyancy terms are dropped at wavenumber k: once k exceeds the largest
// buoyancy wavenumber of the model a million times (strict comparison).
inline bool no_buoyancy(double k, double gfactor, double buoymax) {
  return 1.0e-6 * k > gfactor * buoymax;
}

// kern = (layered P-SV with gravity, SH) minus (homogeneous reference half-space with the
// moduli la_ref, mu_ref, no gravity); components 6 and 7 (Phi, g) are not reduced. k > 0.
// Allocates nothing; all scratch lives in ws.
void tixkern(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, cplx la_ref,
             cplx mu_ref, Kern& kern);

}  // namespace tirax
