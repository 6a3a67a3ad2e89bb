#pragma once
// Hand-built layer models and sublayer stacks for the kernel tests.
#include <algorithm>
#include <memory>
#include <vector>

#include "common/state.hpp"
#include "kernels/workspace.hpp"

namespace tirax::testing {

struct LayerSpec {
  double thick;  // m (0 for the half-space, which must come last)
  double vp, vs, rho;
  double etk = 0.0, etm = 0.0, alpha = 1.0;
};

inline LayerModel make_model(const std::vector<LayerSpec>& layers) {
  LayerModel m;
  m.nlay = static_cast<int>(layers.size());
  for (int l = 0; l < m.nlay; ++l) {
    const LayerSpec& s = layers[l];
    m.thick[l] = l + 1 < m.nlay ? s.thick : 0.0;
    m.rho[l] = s.rho;
    m.mu[l] = s.rho * s.vs * s.vs;
    m.la[l] = s.rho * s.vp * s.vp - 2.0 * m.mu[l];
    m.etk[l] = s.etk;
    m.etm[l] = s.etm;
    m.alpha[l] = s.alpha;
    m.elastic[l] = (s.etk <= 0.0 || s.alpha >= 1.0) && s.etm <= 0.0;
  }
  return m;
}

// Largest buoyancy wavenumber rho*g0/(la + 2mu/3) of the model.
inline double buoymax_of(const LayerModel& m) {
  double b = 0.0;
  for (int l = 0; l < m.nlay; ++l)
    b = std::max(b, m.rho[l] * G0 / (m.la[l] + 2.0 * m.mu[l] / 3.0));
  return b;
}

// Sublayers for receiver depth zrec and source depth zs: the model interfaces, zrec and zs cut
// the depth axis; every sublayer lies inside one model layer.
inline Sublayers make_sublayers(const LayerModel& m, double zrec, double zs) {
  std::vector<double> d{0.0};
  double z = 0.0;
  for (int l = 0; l + 1 < m.nlay; ++l) {
    z += m.thick[l];
    d.push_back(z);
  }
  d.push_back(zrec);
  d.push_back(zs);
  std::sort(d.begin(), d.end());
  std::vector<double> tops{0.0};
  for (double x : d)
    if (x > tops.back()) tops.push_back(x);
  Sublayers s;
  s.nsub = static_cast<int>(tops.size());
  for (int i = 0; i < s.nsub; ++i) {
    s.hsub[i] = i + 1 < s.nsub ? tops[i + 1] - tops[i] : 0.0;
    if (tops[i] == zs) s.lsrc = i;
    if (tops[i] == zrec) s.lrec = i;
  }
  int l = 0;
  double bot = m.thick[0];
  s.lsub[0] = 0;
  for (int i = 1; i < s.nsub; ++i) {
    if (tops[i] >= bot && l < m.nlay - 1) {
      ++l;
      bot += m.thick[l];
    }
    s.lsub[i] = l;
  }
  for (int i = 0; i < s.nsub; ++i) {
    s.zsub[i] = 0.0;
    for (int j = 0; j < i; ++j)
      if (s.lsub[j] == s.lsub[i]) s.zsub[i] += s.hsub[j];
  }
  return s;
}

// The kernel workspace is large (two 6x6 matrices per sublayer): keep it on the heap.
inline std::unique_ptr<KernelWorkspace> make_workspace() {
  return std::make_unique<KernelWorkspace>();
}

}  // namespace tirax::testing
