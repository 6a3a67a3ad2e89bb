#include "driver/weights.hpp"

#include <algorithm>
#include <cmath>

#include "wavenumber/feasibility.hpp"

namespace tirax {

void compute_weights(const RunParams& par, double zrec, double zs, DepthGeometry& geo) {
  geo.zrec = zrec;
  geo.zs = zs;
  const double dz = zrec - zs;
  const double rs_min = par.dr1 / 2.0;
  // Accurate mode: the Gaussian taper exp(-(a k)^2/2) convolves the reduced field with a
  // Gaussian of width a, which changes it by c (a/R)^2, R the source distance; c is some 4 to
  // 11 for the coseismic fields (the 4-11 % of the default a = 0.1 R) and reaches 130 for a
  // postseismic change near the source (a strike-slip 3 km off a source 15 km deep, relaxing
  // below 20 km; near a shallow source up to some 200). With a = 0.04 sqrt(accuracy) R the bias
  // stays below 130 x 0.0016 = 0.21 (0.32 at c = 200) of the accuracy. The part of the kernels
  // that decays slowly (shallow sources, receivers near a source depth) is integrated in closed
  // form without any taper (Method::subtract_asymptote); the taper acts on the remainder only.
  // On the source point itself (R = 0) the smallest distance step stands in for R.
  // (Method::shrunk_taper selects it.)
  const double shrink = 0.04 * std::sqrt(par.accuracy);
  for (int j = 0; j < par.nr; ++j) {
    const auto i = static_cast<std::size_t>(j);
    const double r = par.r[i];
    const double dist = std::sqrt(dz * dz + r * r);
    geo.rsmooth[i] = smoothing_length(par.dr1, dz, r);
    const double re = r + geo.rsmooth[i];
    geo.rweight[i] = dz * dz + re * re;
    geo.rtaper[i] = shrink * (dist > 0.0 ? dist : rs_min);
  }
}

std::vector<std::pair<int, int>> split_subprofiles(const RunParams& par, const DepthGeometry& geo) {
  const double dz = geo.zrec - geo.zs;
  auto eff = [&](int j) {
    const auto i = static_cast<std::size_t>(j);
    const double re = par.r[i] + geo.rsmooth[i];
    return std::sqrt(dz * dz + re * re);
  };
  const double ratio = eff(par.nr - 1) / eff(0);
  // ln(2.5) = 0.9162907318741551: number of factor-2.5 steps spanned by the profile.
  long n = 0;
  if (std::isfinite(ratio) && ratio > 0.0) n = std::lround(std::log(ratio) / 0.9162907318741551);
  const double g = n >= 1 ? std::pow(ratio, 1.0 / static_cast<double>(n)) : 2.5;

  std::vector<std::pair<int, int>> out;
  int ir1 = 0;
  while (ir1 < par.nr) {
    const double limit = g * eff(ir1);
    int ir2 = ir1;
    while (ir2 + 1 < par.nr && par.r[static_cast<std::size_t>(ir2 + 1)] <= limit) ++ir2;
    out.emplace_back(ir1, ir2);
    ir1 = ir2 + 1;
  }
  return out;
}

}  // namespace tirax
