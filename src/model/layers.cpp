#include "model/layers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "common/fortran_format.hpp"

namespace tirax {
GradientLayers build_gradient_layers(const RunParams& par) {
  GradientLayers gl;
  gl.ngrad = 0;
  const int nprof = static_cast<int>(par.profile.size());
  for (int i = 0; i + 1 < nprof; ++i) {
    const ProfilePoint& a = par.profile[static_cast<std::size_t>(i)];
    const ProfilePoint& b = par.profile[static_cast<std::size_t>(i + 1)];
    // Equal depths (a discontinuity) or decreasing depths make no layer.
    if (b.depth > a.depth) {
      GradientLayer& e = gl.g[static_cast<std::size_t>(gl.ngrad)];
      e.ztop = a.depth;
      e.zbot = b.depth;
      e.top = a.params();
      e.bot = b.params();
      ++gl.ngrad;
    }
  }
  GradientLayer& hs = gl.g[static_cast<std::size_t>(gl.ngrad)];
  hs.ztop = par.profile.back().depth;
  hs.zbot = hs.ztop;
  hs.top = par.profile.back().params();
  hs.bot = hs.top;
  ++gl.ngrad;
  return gl;
}

int discretize_model(const GradientLayers& gl, LayerModel& model, std::ostream& listing) {
  auto set_layer = [&model](int l, double thick, const LayerParams& x) {
    model.thick[static_cast<std::size_t>(l)] = thick;
    model.set_params(l, x);
  };

  int c = 0;  // model layers made so far
  for (int i = 0; i < gl.ngrad - 1; ++i) {
    const GradientLayer& e = gl.g[static_cast<std::size_t>(i)];
    const double H = e.zbot - e.ztop;
    // Relative change of each parameter across the layer.
    LayerParams d{};
    for (int p = 0; p < NPARAM; ++p) {
      const double sum = e.bot[p] + e.top[p];
      d[p] = sum > 0.0 ? 2.0 * std::fabs(e.bot[p] - e.top[p]) / sum : 0.0;
      // 2|bot - top| beyond the largest double (values near 1e308): the same ratio divided
      // first
      if (std::isinf(d[p])) d[p] = 2.0 * (std::fabs(e.bot[p] - e.top[p]) / sum);
    }
    double nreal = 1.0;
    nreal = std::max(nreal, d[P_LA] / 0.05);
    nreal = std::max(nreal, d[P_MU] / 0.05);
    nreal = std::max(nreal, d[P_RHO] / 0.05);
    nreal = std::max(nreal, 4.0 * d[P_ETK]);
    nreal = std::max(nreal, 4.0 * d[P_ETM]);
    nreal = std::max(nreal, 4.0 * d[P_ALPHA]);
    // More layers than the model holds (an infinite count included, where bot - top itself
    // overflows): the same end as when they are cut one by one below.
    if (!(std::floor(nreal + 0.5) < static_cast<double>(LMAX))) return 1;
    const int n = static_cast<int>(std::floor(nreal + 0.5));
    const double h = H / static_cast<double>(n);
    for (int s = 1; s <= n; ++s) {
      ++c;
      if (c >= LMAX) return 1;
      // Value of the linear profile at the centre of the new layer.
      LayerParams x{};
      for (int p = 0; p < NPARAM; ++p) {
        x[p] = e.top[p] + (e.bot[p] - e.top[p]) * (static_cast<double>(s) - 0.5) * h / H;
      }
      set_layer(c - 1, h, x);
    }
  }
  ++c;
  set_layer(c - 1, 0.0, gl.g[static_cast<std::size_t>(gl.ngrad - 1)].top);
  model.nlay = c;

  for (int j = 0; j < model.nlay; ++j) {
    const auto i = static_cast<std::size_t>(j);
    model.elastic[i] = (model.etk[i] <= 0.0 || model.alpha[i] >= 1.0) && model.etm[i] <= 0.0;
  }

  listing << "  no" << " thick(m)    " << "  la(Pa)    " << "  mu(Pa)    " << "rho(kg/m^3) "
          << "  etk(Pa*s) " << "  etm(Pa*s) " << "   alpha" << '\n';
  for (int j = 0; j < model.nlay; ++j) {
    const auto i = static_cast<std::size_t>(j);
    listing << fmt::I(j + 1, 4) << fmt::F(model.thick[i], 11, 4);
    for (double v : model.params(j)) listing << fmt::E(v, 12, 4);
    listing << '\n';
  }
  return 0;
}

void build_sublayers(const LayerModel& model, double zrec, double zs, Sublayers& sub) {
  // Candidate tops: the surface, the model-layer interfaces, the receiver and the source.
  // Index layout: [0] = 0, [1..nlay-1] = tops of model layers 1..nlay-1, then zrec, zs.
  std::array<double, LMAX + 2> cand{};
  int nc = 0;
  cand[static_cast<std::size_t>(nc++)] = 0.0;
  double z = 0.0;
  for (int l = 0; l + 1 < model.nlay; ++l) {
    z += model.thick[static_cast<std::size_t>(l)];
    cand[static_cast<std::size_t>(nc++)] = z;
  }
  cand[static_cast<std::size_t>(nc++)] = zrec;
  cand[static_cast<std::size_t>(nc++)] = zs;
  std::sort(cand.begin(), cand.begin() + nc);

  // Distinct tops above zero, in increasing order. top[k] = depth of the top of sublayer k.
  std::array<double, NSUBMAX> top{};
  int nsub = 1;
  top[0] = 0.0;
  double t = 0.0;
  for (int i = 1; i < nc; ++i) {
    const double d = cand[static_cast<std::size_t>(i)];
    if (d > t) {
      sub.hsub[static_cast<std::size_t>(nsub - 1)] = d - t;
      top[static_cast<std::size_t>(nsub)] = d;
      ++nsub;
      t = d;
    }
  }
  sub.nsub = nsub;
  sub.hsub[static_cast<std::size_t>(nsub - 1)] = 0.0;

  sub.lsrc = -1;
  sub.lrec = -1;
  for (int k = 0; k < nsub; ++k) {
    if (top[static_cast<std::size_t>(k)] == zs) sub.lsrc = k;
    if (top[static_cast<std::size_t>(k)] == zrec) sub.lrec = k;
  }

  // Model layer of each sublayer: a sublayer starting on an interface belongs to the layer
  // below it. The bottoms b are formed as the same running sums as the candidate tops, so the
  // comparison is exact.
  int l = 0;
  double b = model.thick[0];
  sub.lsub[0] = 0;
  for (int k = 1; k < nsub; ++k) {
    if (top[static_cast<std::size_t>(k)] >= b && l < model.nlay - 1) {
      ++l;
      b += model.thick[static_cast<std::size_t>(l)];
    }
    sub.lsub[static_cast<std::size_t>(k)] = l;
  }

  // Depth of each sublayer top below the top of its model layer: the sum of the thicknesses
  // of the sublayers above it in the same model layer (lsub never decreases with k).
  sub.zsub[0] = 0.0;
  for (int k = 1; k < nsub; ++k) {
    const auto i = static_cast<std::size_t>(k);
    sub.zsub[i] = sub.lsub[i] == sub.lsub[i - 1] ? sub.zsub[i - 1] + sub.hsub[i - 1] : 0.0;
  }
}

}  // namespace tirax
