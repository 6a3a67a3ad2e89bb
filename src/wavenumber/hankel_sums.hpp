#pragma once
// The contribution of one wavenumber sample to the Hankel sums of a run of distances: the
// innermost loop of the wavenumber integration (wvint_core.hpp).
//
// Per source type t (order m, sign c) and distance, with the Bessel values already scaled by the
// sample's weight f (jm_ = f J_{m-1}(kr), jm = f J_m(kr), jmp = f J_{m+1}(kr)) and the kernel
// combinations of the sample (HankelTerms), the sums receive
//   s0 += y1 jm                 s7  += k y5 jm
//   s1 += p jm_ - q jmp         s8  += -c (p' jm_ + q' jmp)
//   s2 += -c (p jm_ + q jmp)    s9  += (k y1 (jm_ - jmp)) / 2
//   s3 += y2 jm                 s10 += (-c k y1 (jm_ + jmp)) / 2
//   s4 += -k y3 jm              s11 += y7 jm,  s12 += y8 jm
//   s6 += p' jm_ - q' jmp       s13 += (k y7 (jm_ - jmp)) / 2,  s14 += (-c k y7 (jm_ + jmp)) / 2
// Every operation is a complex value times a real one, or a sum or difference of complex values:
// real operations on the real and the imaginary part alike. The lane sets (kernels/cinv_lanes.hpp)
// run the same operations on one complex number per 128-bit register (SSE2) or two per 256-bit
// register (AVX2: two source types side by side), each part with the operands and the order of
// the plain complex arithmetic, so every set gives the same bits.
#include "common/types.hpp"
#include "kernels/cinv_lanes.hpp"

namespace tirax {

// The kernel combinations of one sample per source type, in the order the lanes read them:
// v[kind][t]. MC holds (-c, -c), the negated source sign in both parts.
struct HankelTerms {
  enum Kind { Y1, Y2, P, Q, PP, QP, MKY3, KY5, KY1, MCKY1, Y7, Y8, KY7, MCKY7, MC, NKIND };
  cplx v[NKIND][NSRC];
};

// The Bessel values of one distance, scaled by the sample weight: j[o][t] = f J_{m-1+o}(k r)
// for source type t of order m, o = 0, 1, 2.
struct HankelJ {
  double j[3][NSRC];
};

// Adds the sample to the sums of distances dist[0..nd-1]: sums is WvintWorkspace::wnsum (its
// layout idx(ir, t, n) = (ir*NSUM + n)*NSRC + t: the four source types of one sum side by side)
// and jv[d] belongs to distance dist[d]. Sums 5 and 15 are left alone. `set` must be available.
void hankel_add(cplx* sums, const HankelTerms& terms, const HankelJ* jv, const int* dist,
                int nd, LaneSet set);

}  // namespace tirax
