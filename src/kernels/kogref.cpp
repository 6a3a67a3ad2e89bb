#include "kernels/kogref.hpp"

#include <cmath>
#include <string>

#include "common/messages.hpp"
#include "kernels/cmatrix.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/kogpsv.hpp"

namespace tirax {

namespace {

// One normalised propagation step in the homogeneous medium (see kogprop): b0 = E^-1(0),
// e = E(+-h); grow = 0 downward (modes 0, 2, 4 dominant), 1 upward.
inline void ref_step(const Mat6& e, const Mat6& b0, Mat63& y, Mat63& yr, double eps, int grow,
                     bool rescale_yr) {
  Mat63 t, tp;
  Mat3 s, si;
  cmatmul(b0.data(), y.data(), 6, 6, 3, t.data());
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) s[3 * c + r] = t[6 * c + 2 * r + grow];
  cinv3(s, si);
  cmatmul(t.data(), si.data(), 6, 3, 3, tp.data());
  if (rescale_yr) {
    Mat63 w;
    cmatmul(yr.data(), si.data(), 6, 3, 3, w.data());
    for (int i = 0; i < 18; ++i) yr[i] = eps * w[i];
  }
  const double eps2 = eps * eps;
  const int damp = 1 - grow;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      tp[6 * c + 2 * r + grow] = r == c ? 1.0 : 0.0;
      tp[6 * c + 2 * r + damp] *= eps2;
    }
  cmatmul(e.data(), tp.data(), 6, 6, 3, y.data());
}

}  // namespace

void kogref(const Sublayers& sub, const Jumps& jumps, Diagnostics& diag, double k, cplx la,
            cplx mu, Kern& kernref) {
  const int lsrc = sub.lsrc, lrec = sub.lrec;
  Mat6 b0, e;
  kogmativref(b0, k, 0.0, la, mu);

  // Surface: unit U, V and W with all stresses zero.
  Mat63 y{}, yrup{};
  y[0] = 1.0;
  y[6 + 2] = 1.0;
  y[12 + 4] = 1.0;
  if (lrec == 0) yrup = y;
  for (int i = 1; i <= lsrc; ++i) {
    const double h = sub.hsub[i - 1];
    kogmatref(e, k, h, la, mu);
    ref_step(e, b0, y, yrup, std::exp(-k * h), 0, lrec < i);
    if (i == lrec) yrup = y;
  }

  // Below the deeper of source and receiver the medium needs no propagation: start there with
  // the three solutions that decay with depth.
  const int i0 = lrec > lsrc ? lrec : lsrc;
  Mat63 ylo{}, yrlo{};
  kogmatref(e, k, 0.0, la, mu);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 6; ++r) ylo[6 * c + r] = e[6 * (2 * c + 1) + r];
  if (i0 == lrec) yrlo = ylo;
  for (int i = i0 - 1; i >= lsrc; --i) {
    const double h = sub.hsub[i];
    kogmatref(e, k, -h, la, mu);
    ref_step(e, b0, ylo, yrlo, std::exp(-k * h), 1, i < lrec);
    if (i == lrec) yrlo = ylo;
  }

  Mat6 a;
  for (int i = 0; i < 18; ++i) {
    a[i] = y[i];
    a[18 + i] = -ylo[i];
  }
  cplx x[6 * NSRC];
  for (int j = 0; j < NSRC; ++j)
    for (int r = 0; r < 6; ++r)
      x[6 * j + r] = jumps.rjump0[8 * j + r] + k * jumps.rjump1[8 * j + r];
  int flag = 0;
  cdgemp(a.data(), x, 6, NSRC, 0.0, flag);
  if (flag == 0) {
    diag.warning(std::string(" ") + msg::WARN_KOGREF);
    return;
  }
  for (int j = 0; j < NSRC; ++j)
    for (int r = 0; r < 6; ++r) {
      cplx u(0.0, 0.0), w(0.0, 0.0);
      for (int c = 0; c < 3; ++c) {
        u += yrup[6 * c + r] * x[6 * j + c];
        w += yrlo[6 * c + r] * x[6 * j + 3 + c];
      }
      cplx v;
      if (lrec < lsrc)
        v = u;
      else if (lrec > lsrc)
        v = w;
      else
        v = (u + w) / 2.0;
      kernref[8 * j + r] = v;
    }
}

}  // namespace tirax
