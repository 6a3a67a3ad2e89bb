#pragma once
// SH (toroidal) kernels: state (W, T) with dW/dz = T/mu and dT/dz = k^2 mu W in a layer.
#include "common/diagnostics.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// Haskell matrix of a layer of signed thickness h (h > 0 downward, h < 0 upward) with the
// growth exp(k|h|) divided out: H = [[d, c/(k mu)], [k mu c, d]], d = cosh(kh) exp(-k|h|),
// c = sinh(kh) exp(-k|h|). h is column-major 2x2. m must be 2; otherwise an error line is
// printed and h is left untouched.
void koghask(cplx* hm, int m, double k, double h, cplx mu, Diagnostics& diag);

// Carries y from level a to level b (level i = top of sublayer i) with the matrices hm
// (sh_up downward, sh_lo upward), keeping the receiver snapshot yr on the same scale.
void kogshprop(const std::array<Mat2, NSUBMAX>& hm, int a, int b, cplx* y, double k, cplx* yr,
               const Sublayers& sub);

// Writes components 4 and 5 (W, T) of every source type of kern.
void tixsh(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, Kern& kern);

}  // namespace tirax
