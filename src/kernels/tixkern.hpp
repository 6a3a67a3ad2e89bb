#pragma once
// Kernel driver: the reduced wavenumber kernels of the four point sources at the receiver level.
#include "common/diagnostics.hpp"
#include "kernels/kernel_cache.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// True when the buoyancy terms are dropped at wavenumber k: once k exceeds the largest
// buoyancy wavenumber of the model a million times (strict comparison).
inline bool no_buoyancy(double k, double gfactor, double buoymax) {
  return 1.0e-6 * k > gfactor * buoymax;
}

// kern = (layered P-SV with gravity, SH) minus (homogeneous reference half-space with the
// moduli la_ref, mu_ref, no gravity); components 6 and 7 (Phi, g) are not reduced. k > 0.
// Allocates nothing; all scratch lives in ws. With a cache (prepared for these inputs by
// KernelCache::prepare) the frequency-independent parts of wavenumber sample cache.sample are
// taken from it or stored in it: the same bits as without.
void tixkern(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, cplx la_ref,
             cplx mu_ref, Kern& kern, KernelCacheRef cache = {});

// tixkern at the wavenumbers k[0..n-1], n <= psv_lanes(ws[0]->lanes) (psv_lanes.hpp): lane l
// with its own workspace ws[l] (all with the lane set of ws[0]), warnings diag[l], kernels
// kern[l] and cache cache[l]. The propagation and the source level of all lanes run side by
// side; every lane is the bits and warnings of tixkern at its wavenumber.
void tixkern_lanes(const KernelInput& in, KernelWorkspace* const* ws, Diagnostics* const* diag,
                   int n, const double* k, cplx la_ref, cplx mu_ref, Kern* const* kern,
                   const KernelCacheRef* cache);

}  // namespace tirax
