#pragma once
// The Hankel sums of one wavenumber sample (hankel_sums.hpp) in vector lanes: each register
// holds the (re, im) pairs of C = W/2 source types of one sum, so the four source types take
// 4/C registers and every register gets the same operations. Included by the translation units
// that instantiate it for one instruction set (wvint_core.cpp: one complex number per 128-bit
// register; hankel_lanes_avx2.cpp: two per 256-bit register); T supplies the vector type and
// dup(p), the register (p[0], p[0], p[1], p[1], ...) of C real values.
//
// Each part of each lane gets the operations of the plain complex code, in its order and with
// its operands, each rounded on its own: a complex value times a real one multiplies both parts
// by it, sums and differences act on both parts, and a division by 2 is one per part. Nothing
// here may be compiled with fused multiply-add (see CMakeLists.txt).
//
// Header-only on purpose and without includes of its own: every function is a member of a class
// template whose argument is local to the including translation unit, so that code compiled for
// AVX2 is never shared with (or chosen by the linker for) code compiled without it.

namespace tirax {

template <class T>
struct HankelLanes {
  using V = typename T::V;
  static constexpr int W = T::W;       // doubles per register
  static constexpr int C = W / 2;      // source types per register
  static constexpr int NT = 4;         // source types
  static constexpr int NS = 16;        // sums per distance and type
  static constexpr int G = NT / C;     // registers per sum
  static constexpr int NKIND = 15;     // HankelTerms::NKIND

  static V load(const double* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(double* p, V v) { __builtin_memcpy(p, &v, sizeof v); }

  // sums: (ir*NS + n)*NT + t complex numbers; terms: [kind][t] complex; jv: [d][o][t] real;
  // the HankelTerms kinds in order Y1, Y2, P, Q, PP, QP, MKY3, KY5, KY1, MCKY1, Y7, Y8, KY7,
  // MCKY7, MC.
  static void run(double* sums, const double* terms, const double* jv, const int* dist, int nd) {
    for (int g = 0; g < G; ++g) {
      auto term = [&](int kind) { return load(terms + 2 * (kind * NT + g * C)); };
      const V y1 = term(0), y2 = term(1), p = term(2), q = term(3), pp = term(4), qp = term(5);
      const V mky3 = term(6), ky5 = term(7), ky1 = term(8), mcky1 = term(9), y7 = term(10);
      const V y8 = term(11), ky7 = term(12), mcky7 = term(13), mc = term(14);
      for (int d = 0; d < nd; ++d) {
        const double* j = jv + d * 3 * NT + g * C;
        const V jm_ = T::dup(j), jm = T::dup(j + NT), jmp = T::dup(j + 2 * NT);
        const V jdif = jm_ - jmp, jsum = jm_ + jmp;
        double* s = sums + 2 * (dist[d] * NS * NT + g * C);
        auto add = [s](int n, V v) {
          double* a = s + 2 * NT * n;
          store(a, load(a) + v);
        };
        const V pj = p * jm_, qj = q * jmp, ppj = pp * jm_, qpj = qp * jmp;
        add(0, y1 * jm);
        add(1, pj - qj);
        add(2, mc * (pj + qj));
        add(3, y2 * jm);
        add(4, mky3 * jm);
        add(6, ppj - qpj);
        add(7, ky5 * jm);
        add(8, mc * (ppj + qpj));
        add(9, ky1 * jdif / 2.0);
        add(10, mcky1 * jsum / 2.0);
        add(11, y7 * jm);
        add(12, y8 * jm);
        add(13, ky7 * jdif / 2.0);
        add(14, mcky7 * jsum / 2.0);
      }
    }
  }
};

}  // namespace tirax
