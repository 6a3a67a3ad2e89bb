#include "kernels/tixkern.hpp"

#include "kernels/kogpsv.hpp"
#include "kernels/kogref.hpp"
#include "kernels/psv_lanes.hpp"
#include "kernels/tixsh.hpp"

namespace tirax {

namespace {

// The SH kernels into kern, and the reference half-space kernels subtracted.
void sh_and_reference(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k,
                      cplx la_ref, cplx mu_ref, Kern& kern, KernelCacheRef cache) {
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

}  // namespace

void tixkern(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, cplx la_ref,
             cplx mu_ref, Kern& kern, KernelCacheRef cache) {
  kern.fill(cplx(0.0, 0.0));
  ws.nogravity = no_buoyancy(k, in.gfactor, in.buoymax);
  kogpsv(in, ws, diag, k, kern, cache);
  sh_and_reference(in, ws, diag, k, la_ref, mu_ref, kern, cache);
}

void tixkern_lanes(const KernelInput& in, KernelWorkspace* const* ws, Diagnostics* const* diag,
                   int n, const double* k, cplx la_ref, cplx mu_ref, Kern* const* kern,
                   const KernelCacheRef* cache) {
  const LaneSet set = ws[0]->lanes;
  if (psv_lanes(set) == 1) {
    for (int l = 0; l < n; ++l)
      tixkern(in, *ws[l], *diag[l], k[l], la_ref, mu_ref, *kern[l], cache[l]);
    return;
  }
  for (int l = 0; l < n; ++l) {
    kern[l]->fill(cplx(0.0, 0.0));
    ws[l]->nogravity = no_buoyancy(k[l], in.gfactor, in.buoymax);
  }
  kogpsv_lanes(in, ws, diag, k, kern, cache, n, set);
  for (int l = 0; l < n; ++l)
    sh_and_reference(in, *ws[l], *diag[l], k[l], la_ref, mu_ref, *kern[l], cache[l]);
}

}  // namespace tirax
