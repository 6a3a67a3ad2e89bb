/*
 * Solves the SH part at one wavenumber from both ends: one solution is carried from the surface
 * down to the source, the other from the half-space up to it, and each leaves a snapshot at the
 * receiver level if it meets it. The jump at the source fixes the weight of each solution, and the
 * snapshots scaled by these weights become W and T.
 */
#include "kernels/tixsh.hpp"

#include <cmath>
#include <string>

#include "common/messages.hpp"
#include "kernels/cmatrix.hpp"

namespace tirax {

void koghask(cplx* hm, int m, double k, double h, cplx mu, Diagnostics& diag) {
  if (m != 2) {
    diag.line(std::string(" ") + msg::ERR_KOGHASK_ORDER);
    return;
  }
  // Only decaying exponentials are formed, so a large k|h| cannot overflow: as e goes to 0, d
  // tends to 0.5 and c to 0.5 with the sign of h.
  const double e = std::exp(-2.0 * k * std::fabs(h));
  const double d = (1.0 + e) / 2.0;
  const double c = h > 0.0 ? (1.0 - e) / 2.0 : -(1.0 - e) / 2.0;
  const cplx kmu = k * mu;
  hm[0] = d;
  hm[1] = kmu * c;
  hm[2] = c / kmu;
  hm[3] = d;
}

void kogshprop(const std::array<Mat2, NSUBMAX>& hm, int a, int b, cplx* y, double k, cplx* yr,
               const Sublayers& sub) {
  cplx t[2];
  if (a < b) {
    for (int i = a + 1; i <= b; ++i) {
      cmatmul(hm[i - 1].data(), y, 2, 2, 1, t);
      ccopy(t, y, 2);
      // Past the receiver the snapshot takes the same exp(-kh) that the matrix has divided out of
      // y, so one weight fits both.
      if (sub.lrec < i) {
        const double ex = std::exp(-k * sub.hsub[i - 1]);
        yr[0] *= ex;
        yr[1] *= ex;
      } else if (i == sub.lrec) {
        ccopy(y, yr, 2);
      }
    }
  } else if (a > b) {
    for (int i = a - 1; i >= b; --i) {
      cmatmul(hm[i].data(), y, 2, 2, 1, t);
      ccopy(t, y, 2);
      if (i < sub.lrec) {
        const double ex = std::exp(-k * sub.hsub[i]);
        yr[0] *= ex;
        yr[1] *= ex;
      } else if (i == sub.lrec) {
        ccopy(y, yr, 2);
      }
    }
  }
}

void tixsh(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, Kern& kern) {
  const Sublayers& sub = in.sub;
  const int nsub = sub.nsub, lsrc = sub.lsrc, lrec = sub.lrec;
  for (int i = 0; i < lsrc; ++i)
    koghask(ws.sh_up[i].data(), 2, k, sub.hsub[i], in.mod.mu_c[sub.lsub[i]], diag);
  for (int i = lsrc; i < nsub - 1; ++i)
    koghask(ws.sh_lo[i].data(), 2, k, -sub.hsub[i], in.mod.mu_c[sub.lsub[i]], diag);

  // upper solution: unit displacement, free surface
  cplx yup[2] = {1.0, 0.0}, yrup[2] = {0.0, 0.0};
  // The propagation snapshots only levels it arrives at, never the starting one, so a receiver at
  // the surface is copied here.
  if (lrec == 0) ccopy(yup, yrup, 2);
  kogshprop(ws.sh_up, 0, lsrc, yup, k, yrup, sub);

  // lower solution: exp(-kz), decaying in the half-space
  const cplx mub = in.mod.mu_c[sub.lsub[nsub - 1]];
  cplx ylo[2] = {1.0, -k * mub}, yrlo[2] = {0.0, 0.0};
  if (lrec == nsub - 1) ccopy(ylo, yrlo, 2);
  kogshprop(ws.sh_lo, nsub - 1, lsrc, ylo, k, yrlo, sub);

  // source level: upper minus lower solution equals the jump of (W, T)
  cplx a[4] = {yup[0], yup[1], -ylo[0], -ylo[1]};
  cplx x[2 * NSRC];  // 2 x 4, column j = source type j
  for (int j = 0; j < NSRC; ++j) {
    x[2 * j] = in.jumps.sjump0[8 * j + 4] + k * in.jumps.sjump1[8 * j + 4];
    x[2 * j + 1] = in.jumps.sjump0[8 * j + 5] + k * in.jumps.sjump1[8 * j + 5];
  }
  int flag = 0;
  cdgemp(a, x, 2, NSRC, 0.0, flag);
  if (flag == 0) {
    diag.warning(std::string(" ") + msg::WARN_TIXSH);
    return;
  }
  // W and T may jump at the source level, so a receiver lying there gets the mean of both sides.
  for (int j = 0; j < NSRC; ++j) {
    for (int r = 0; r < 2; ++r) {
      cplx v;
      if (lrec < lsrc)
        v = x[2 * j] * yrup[r];
      else if (lrec > lsrc)
        v = x[2 * j + 1] * yrlo[r];
      else
        v = (x[2 * j] * yrup[r] + x[2 * j + 1] * yrlo[r]) / 2.0;
      kern[8 * j + 4 + r] = v;
    }
  }
}

}  // namespace tirax
