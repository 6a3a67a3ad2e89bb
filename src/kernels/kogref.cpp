#include "kernels/kogref.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "common/bytes.hpp"
#include "common/messages.hpp"
#include "kernels/cmatrix.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/kogpsv.hpp"
#include "kernels/psv_lanes.hpp"

namespace tirax {

void kogref(const Sublayers& sub, const Jumps& jumps, Diagnostics& diag, double k, cplx la,
            cplx mu, Kern& kernref, LaneSet lanes) {
  const int lsrc = sub.lsrc, lrec = sub.lrec;
  Mat6 b0, e;
  kogmativref(b0, k, 0.0, la, mu);

  // Surface: unit U, V and W with all stresses zero.
  Mat63 y{}, yrup{};
  y[0] = 1.0;
  y[6 + 2] = 1.0;
  y[12 + 4] = 1.0;
  if (lrec == 0) yrup = y;
  // The medium is one: sublayers of equal thickness (the same bits) have the same matrix and
  // damping, formed once.
  double z_e = 0.0, eps = 0.0;
  bool have_e = false;
  auto matrix_at = [&](double z, double h) {
    if (!have_e || !same_bits(z, z_e)) {
      kogmatref(e, k, z, la, mu);
      eps = std::exp(-k * h);
      z_e = z;
      have_e = true;
    }
  };
  for (int i = 1; i <= lsrc; ++i) {
    const double h = sub.hsub[i - 1];
    matrix_at(h, h);
    prop_step(e, b0, y, yrup, eps, GROW_DOWN, lrec < i, lanes);
    if (i == lrec) yrup = y;
  }

  // Below the deeper of source and receiver the medium needs no propagation: start there with
  // the three solutions that decay with depth.
  const int i0 = lrec > lsrc ? lrec : lsrc;
  Mat63 ylo{}, yrlo{};
  {
    Mat6 e0;
    kogmatref(e0, k, 0.0, la, mu);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 6; ++r) ylo[6 * c + r] = e0[6 * (2 * c + 1) + r];
  }
  if (i0 == lrec) yrlo = ylo;
  for (int i = i0 - 1; i >= lsrc; --i) {
    const double h = sub.hsub[i];
    matrix_at(-h, h);
    prop_step(e, b0, ylo, yrlo, eps, GROW_UP, i < lrec, lanes);
    if (i == lrec) yrlo = ylo;
  }

  cplx x[6 * NSRC];  // 6 x 4, column j = source type j
  for (int j = 0; j < NSRC; ++j)
    for (int r = 0; r < 6; ++r)
      x[6 * j + r] = jumps.rjump0[8 * j + r] + k * jumps.rjump1[8 * j + r];
  if (!solve_source_level(y, ylo, x)) {
    diag.warning(std::string(" ") + msg::WARN_KOGREF);
    return;
  }
  cplx values[6 * NSRC];
  receiver_values(yrup, yrlo, x, lrec, lsrc, values, lanes);
  for (int j = 0; j < NSRC; ++j)
    for (int r = 0; r < 6; ++r) kernref[8 * j + r] = values[6 * j + r];
}

void kogref_lanes(const Sublayers& sub, const Jumps& jumps, Diagnostics* const* diag,
                  const double* k, cplx la, cplx mu, Kern* const* kernref, int n, LaneSet set) {
  const int w = psv_lanes(set);
  const int lsrc = sub.lsrc, lrec = sub.lrec;
  // lane l of the blocks computes lane src(l); the idle lanes repeat lane 0
  auto src = [n](int l) { return l < n ? l : 0; };
  Mat6 b0[PSV_LANES_MAX], e[PSV_LANES_MAX];
  const Mat6* pe[PSV_LANES_MAX];
  const Mat6* pb[PSV_LANES_MAX];
  double eps[PSV_LANES_MAX];
  {
    // kogmativref of every lane: the gravity-free inverse with rho = 0 side by side
    Mat6* pi[PSV_LANES_MAX] = {};
    double z0[PSV_LANES_MAX] = {}, rho0[PSV_LANES_MAX] = {};
    cplx las[PSV_LANES_MAX], mus[PSV_LANES_MAX];
    for (int l = 0; l < n; ++l) {
      pi[l] = &b0[l];
      las[l] = la;
      mus[l] = mu;
    }
    kogmativ_nograv_lanes(set, n, pi, k, z0, las, mus, rho0);
    for (int l = 0; l < n; ++l) kogmativref_potential(b0[l], k[l], mu);
  }
  for (int l = 0; l < w; ++l) {
    pe[l] = &e[src(l)];
    pb[l] = &b0[src(l)];
  }
  // the matrix and damping at local depth z of every lane, formed where z changes
  double z_e = 0.0;
  bool have_e = false;
  auto matrix_at = [&](double z, double h) {
    if (!have_e || !same_bits(z, z_e)) {
      for (int l = 0; l < n; ++l) {
        kogmatref(e[l], k[l], z, la, mu);
        eps[l] = std::exp(-k[l] * h);
      }
      for (int l = n; l < w; ++l) eps[l] = eps[0];
      z_e = z;
      have_e = true;
    }
  };
  constexpr int B = 2 * 18 * PSV_LANES_MAX;  // a 6 x 3 lane block
  alignas(64) double y[B], yrup[B], ylo[B], yrlo[B];
  const std::size_t bytes = sizeof(double) * 2 * 18 * w;

  // Surface: unit U, V and W with all stresses zero (the same in every lane).
  {
    Mat63 y1{};
    y1[0] = 1.0;
    y1[6 + 2] = 1.0;
    y1[12 + 4] = 1.0;
    const cplx* p[PSV_LANES_MAX];
    for (int l = 0; l < w; ++l) p[l] = y1.data();
    to_lane_block(p, 18, w, y);
  }
  if (lrec == 0)
    std::memcpy(yrup, y, bytes);
  else
    std::memset(yrup, 0, bytes);
  for (int i = 1; i <= lsrc; ++i) {
    const double h = sub.hsub[i - 1];
    matrix_at(h, h);
    prop_step_lanes(set, pe, pb, y, yrup, eps, GROW_DOWN, lrec < i);
    if (i == lrec) std::memcpy(yrup, y, bytes);
  }

  // The decaying solutions below the deeper of source and receiver.
  const int i0 = lrec > lsrc ? lrec : lsrc;
  {
    Mat63 start[PSV_LANES_MAX];
    const cplx* p[PSV_LANES_MAX];
    for (int l = 0; l < n; ++l) {
      Mat6 e0;
      kogmatref(e0, k[l], 0.0, la, mu);
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 6; ++r) start[l][6 * c + r] = e0[6 * (2 * c + 1) + r];
    }
    for (int l = 0; l < w; ++l) p[l] = start[src(l)].data();
    to_lane_block(p, 18, w, ylo);
  }
  if (i0 == lrec)
    std::memcpy(yrlo, ylo, bytes);
  else
    std::memset(yrlo, 0, bytes);
  for (int i = i0 - 1; i >= lsrc; --i) {
    const double h = sub.hsub[i];
    matrix_at(-h, h);
    prop_step_lanes(set, pe, pb, ylo, yrlo, eps, GROW_UP, i < lrec);
    if (i == lrec) std::memcpy(yrlo, ylo, bytes);
  }

  cplx x[PSV_LANES_MAX][6 * NSRC];
  cplx* px[PSV_LANES_MAX];
  for (int l = 0; l < n; ++l)
    for (int j = 0; j < NSRC; ++j)
      for (int r = 0; r < 6; ++r)
        x[l][6 * j + r] = jumps.rjump0[8 * j + r] + k[l] * jumps.rjump1[8 * j + r];
  for (int l = 0; l < w; ++l) px[l] = x[src(l)];
  alignas(64) double xb[2 * 6 * NSRC * PSV_LANES_MAX];
  to_lane_block(px, 6 * NSRC, w, xb);
  const unsigned ok = solve_source_level_lanes(set, y, ylo, xb);
  cplx idle[6 * NSRC];
  for (int l = 0; l < w; ++l) px[l] = l < n ? x[l] : idle;
  from_lane_block(xb, 6 * NSRC, w, px);

  Mat63 ru[PSV_LANES_MAX], rl[PSV_LANES_MAX];
  cplx* pu[PSV_LANES_MAX];
  cplx* pl[PSV_LANES_MAX];
  Mat63 idle_u, idle_l;
  for (int l = 0; l < w; ++l) {
    pu[l] = l < n ? ru[l].data() : idle_u.data();
    pl[l] = l < n ? rl[l].data() : idle_l.data();
  }
  from_lane_block(yrup, 18, w, pu);
  from_lane_block(yrlo, 18, w, pl);
  for (int l = 0; l < n; ++l) {
    if (!(ok >> l & 1u)) {
      diag[l]->warning(std::string(" ") + msg::WARN_KOGREF);
      continue;
    }
    cplx values[6 * NSRC];
    receiver_values(ru[l], rl[l], x[l], lrec, lsrc, values, set);
    for (int j = 0; j < NSRC; ++j)
      for (int r = 0; r < 6; ++r) (*kernref[l])[8 * j + r] = values[6 * j + r];
  }
}

}  // namespace tirax
