// The two-type (AVX2) instantiation of the Hankel sums of one wavenumber sample
// (hankel_lanes_impl.hpp). This file alone in src/wavenumber is compiled with -mavx2
// (CMakeLists.txt), and only called where the processor has AVX2 (wvint_core.cpp). It includes
// nothing but the intrinsics and the template, and every function it compiles has internal
// linkage, so no AVX2 code can stand in for a function of the rest of the library.
#if defined(__AVX2__)
#include <immintrin.h>

#include "wavenumber/hankel_lanes_impl.hpp"

namespace tirax {

namespace {

struct Avx2 {
  typedef double V __attribute__((vector_size(32)));
  static constexpr int W = 4;
  // (p[0], p[0], p[1], p[1])
  static V dup(const double* p) {
    return (V)_mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), 0x50);
  }
};

}  // namespace

void hankel_lanes_avx2(double* sums, const double* terms, const double* jv, const int* dist,
                       int nd) {
  HankelLanes<Avx2>::run(sums, terms, jv, dist, nd);
}

}  // namespace tirax

#endif  // __AVX2__
