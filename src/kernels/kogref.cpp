#include "kernels/kogref.hpp"

#include <cmath>
#include <string>

#include "common/bytes.hpp"
#include "common/messages.hpp"
#include "kernels/cmatrix.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/kogpsv.hpp"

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

}  // namespace tirax
