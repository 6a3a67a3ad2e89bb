/*
 * Forms the reduced kernels at one wavenumber or at several side by side: the layered solution
 * goes into kern, the homogeneous reference into ws.kernref, and the caller receives their
 * difference. The order is fixed: kern is cleared and the buoyancy switch set before kogpsv runs,
 * tixsh then writes W and T, and the subtraction comes last. The reference is recomputed only
 * where the cache sample does not already hold it.
 */
#include "kernels/tixkern.hpp"

#include "kernels/kogpsv.hpp"
#include "kernels/kogref.hpp"
#include "kernels/psv_lanes.hpp"
#include "kernels/tixsh.hpp"

namespace tirax {

namespace {

// The reference kernels depend on the reference moduli and k alone: held per sample where the
// receiver layer is elastic, and stored only when made without a warning. Returns the entry of
// this sample that may hold them (null: none).
KernelCache::Sample* ref_entry(KernelCacheRef cache) {
  if (cache.active() && cache.cache->ref_cacheable()) return &cache.cache->sample(cache.sample);
  return nullptr;
}
bool ref_held(const KernelCache::Sample* held, KernelCacheRef cache, double k) {
  // Both the tag and the exact k must match, so even a nearby wavenumber counts as a miss and is
  // recomputed.
  return held && held->tag_ref == cache.cache->tag_ref() && held->k_ref == k;
}
void ref_store(KernelCache::Sample* held, KernelCacheRef cache, double k, const Kern& kernref) {
  held->kernref = kernref;
  held->k_ref = k;
  held->tag_ref = cache.cache->tag_ref();
}

void subtract_reference(const KernelWorkspace& ws, Kern& kern) {
  for (int e = 0; e < 32; ++e) kern[e] = kern[e] - ws.kernref[e];
}

}  // namespace

void tixkern(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, cplx la_ref,
             cplx mu_ref, Kern& kern, KernelCacheRef cache) {
  // tixsh returns without writing W and T when its system is singular; the reference is then
  // subtracted from these zeros.
  kern.fill(cplx(0.0, 0.0));
  ws.nogravity = no_buoyancy(k, in.gfactor, in.buoymax);
  kogpsv(in, ws, diag, k, kern, cache);
  tixsh(in, ws, diag, k, kern);
  KernelCache::Sample* held = ref_entry(cache);
  if (ref_held(held, cache, k)) {
    ws.kernref = held->kernref;
  } else {
    ws.kernref.fill(cplx(0.0, 0.0));
    // A rise in this count marks a result made with a warning: it is used now but not stored, so
    // the next evaluation computes it afresh and can warn again.
    const int nwarn0 = diag.nwarn;
    kogref(in.sub, in.jumps, diag, k, la_ref, mu_ref, ws.kernref, ws.lanes);
    if (held && diag.nwarn == nwarn0) ref_store(held, cache, k, ws.kernref);
  }
  subtract_reference(ws, kern);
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
  for (int l = 0; l < n; ++l) tixsh(in, *ws[l], *diag[l], k[l], *kern[l]);

  // The reference kernels of the lanes the cache does not hold, side by side.
  KernelCache::Sample* held[PSV_LANES_MAX];
  int nwarn0[PSV_LANES_MAX];
  int lane[PSV_LANES_MAX];  // the lanes to compute
  double kc[PSV_LANES_MAX];
  Kern* ref[PSV_LANES_MAX];
  Diagnostics* dc[PSV_LANES_MAX];
  int m = 0;
  for (int l = 0; l < n; ++l) {
    held[l] = ref_entry(cache[l]);
    if (ref_held(held[l], cache[l], k[l])) {
      ws[l]->kernref = held[l]->kernref;
      continue;
    }
    ws[l]->kernref.fill(cplx(0.0, 0.0));
    nwarn0[l] = diag[l]->nwarn;
    // Lanes to compute are packed to the front: with n = 4 and lane 1 held, lane becomes 0, 2, 3
    // and m = 3, while held and nwarn0 stay indexed by l.
    lane[m] = l;
    kc[m] = k[l];
    ref[m] = &ws[l]->kernref;
    dc[m] = diag[l];
    ++m;
  }
  if (m > 0) kogref_lanes(in.sub, in.jumps, dc, kc, la_ref, mu_ref, ref, m, set);
  for (int j = 0; j < m; ++j) {
    const int l = lane[j];
    if (held[l] && diag[l]->nwarn == nwarn0[l]) ref_store(held[l], cache[l], k[l], ws[l]->kernref);
  }
  for (int l = 0; l < n; ++l) subtract_reference(*ws[l], *kern[l]);
}

}  // namespace tirax
