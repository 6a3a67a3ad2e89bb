#pragma once
// Workspaces of the kernels evaluated side by side (tixkern_lanes): one kernel workspace, one
// warning log and one kernel vector per lane, allocated once with the wavenumber integration's
// workspace and reused for every batch.
//
// The warnings of a lane are collected in its own log while the batch runs and handed on in the
// order of the wavenumbers afterwards, so the console shows the lines of one evaluation after
// the other, as without lanes.
#include <array>
#include <sstream>

#include "kernels/psv_lanes.hpp"
#include "kernels/tixkern.hpp"

namespace tirax {

struct KernelBatch {
  std::array<KernelWorkspace, PSV_LANES_MAX> ws;
  std::array<std::ostringstream, PSV_LANES_MAX> log;
  std::array<Diagnostics, PSV_LANES_MAX> diag;
  std::array<Kern, PSV_LANES_MAX> kern;

  KernelBatch() {
    for (int l = 0; l < PSV_LANES_MAX; ++l) diag[l].out = &log[l];
  }
  KernelBatch(const KernelBatch&) = delete;
  KernelBatch& operator=(const KernelBatch&) = delete;

  // Wavenumbers per batch.
  int width() const { return psv_lanes(ws[0].lanes); }

  // kern[l] = tixkern at k[l], l < n <= width(), with the cache entries of the samples
  // i0 + l (cache may be null); the warnings wait in the lanes' logs.
  void evaluate(const KernelInput& in, int n, const double* k, cplx la_ref, cplx mu_ref,
                KernelCache* cache, long i0) {
    KernelWorkspace* pws[PSV_LANES_MAX];
    Diagnostics* pdiag[PSV_LANES_MAX];
    Kern* pkern[PSV_LANES_MAX];
    KernelCacheRef cref[PSV_LANES_MAX];
    for (int l = 0; l < n; ++l) {
      pws[l] = &ws[l];
      pdiag[l] = &diag[l];
      pkern[l] = &kern[l];
      cref[l] = KernelCacheRef{cache, i0 + l};
    }
    tixkern_lanes(in, pws, pdiag, n, k, la_ref, mu_ref, pkern, cref);
  }

  // Hands what lane l printed (its warnings, and any other line) on to `to`, with the count of
  // its warnings, and empties its log.
  void pass_warnings(int l, Diagnostics& to) {
    if (diag[l].nwarn == 0 && log[l].tellp() <= 0) return;
    *to.out << log[l].str();
    to.nwarn += diag[l].nwarn;
    log[l].str("");
    diag[l].nwarn = 0;
  }
};

}  // namespace tirax
