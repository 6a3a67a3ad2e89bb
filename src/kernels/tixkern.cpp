#include "kernels/tixkern.hpp"

#include "kernels/kogpsv.hpp"
#include "kernels/kogref.hpp"
#include "kernels/tixsh.hpp"

namespace tirax {

void tixkern(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, cplx la_ref,
             cplx mu_ref, Kern& kern, KernelCacheRef cache) {
  kern.fill(cplx(0.0, 0.0));
  ws.nogravity = no_buoyancy(k, in.gfactor, in.buoymax);
  kogpsv(in, ws, diag, k, kern, cache);
  tixsh(in, ws, diag, k, kern);
  // The reference kernels depend on the reference moduli and k alone: held per sample where the
  // receiver layer is elastic, and stored only when made without a warning.
  KernelCache::Sample* held = nullptr;
  if (cache.active() && cache.cache->ref_cacheable()) held = &cache.cache->sample(cache.sample);
  if (held && held->tag_ref == cache.cache->tag_ref() && held->k_ref == k) {
    ws.kernref = held->kernref;
  } else {
    ws.kernref.fill(cplx(0.0, 0.0));
    const int nwarn0 = diag.nwarn;
    kogref(in.sub, in.jumps, diag, k, la_ref, mu_ref, ws.kernref, ws.lanes);
    if (held && diag.nwarn == nwarn0) {
      held->kernref = ws.kernref;
      held->k_ref = k;
      held->tag_ref = cache.cache->tag_ref();
    }
  }
  for (int e = 0; e < 32; ++e) kern[e] = kern[e] - ws.kernref[e];
}

}  // namespace tirax
