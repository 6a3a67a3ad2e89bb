#include "kernels/cinv_lanes.hpp"

#include <cassert>

#include "kernels/cmatrix.hpp"
#include "kernels/workspace.hpp"

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>

#include "kernels/cinv_lanes_impl.hpp"
#define TIRAX_SSE2_LANES 1
#endif

namespace tirax {

#ifdef TIRAX_AVX2_LANES
void cinv6_lanes_avx2(double* const* m, int* ok, int count);  // cinv_lanes_avx2.cpp
#endif
#ifdef TIRAX_AVX512_LANES
void cinv6_lanes_avx512(double* const* m, int* ok, int count);  // cinv_lanes_avx512.cpp
#endif

namespace {

#ifdef TIRAX_SSE2_LANES
struct Sse2 {
  typedef double V __attribute__((vector_size(16)));
  typedef long I __attribute__((vector_size(16)));
  static constexpr int W = 2;
  static V sqrt(V x) { return (V)_mm_sqrt_pd((__m128d)x); }
  static bool any(I m) { return _mm_movemask_pd((__m128d)m) != 0; }
};
#endif

bool cpu_has_avx2() {
#if defined(TIRAX_AVX2_LANES)
  // (__builtin_cpu_supports also asks whether the system saves the 256-bit registers.)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

bool cpu_has_avx512() {
#if defined(TIRAX_AVX512_LANES)
  static const bool has = [] {
    __builtin_cpu_init();
    return cpu_has_avx2() && __builtin_cpu_supports("avx512f") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace

bool lane_set_available(LaneSet set) {
  switch (set) {
    case LaneSet::scalar: return true;
#ifdef TIRAX_SSE2_LANES
    case LaneSet::sse2: return true;
#endif
    case LaneSet::avx2: return cpu_has_avx2();
    case LaneSet::avx512: return cpu_has_avx512();
    default: return false;
  }
}

// Two lanes are no faster than cdgemp, whose complex arithmetic already runs on both parts at
// once (418 against 417 ns per layer matrix, four lanes 189 ns, 2026-12-18): without AVX2 the
// matrices are inverted one after the other. The two-lane code stays for the tests, which prove
// the lane arithmetic on every machine.
LaneSet best_lane_set() {
  if (lane_set_available(LaneSet::avx512)) return LaneSet::avx512;
  if (lane_set_available(LaneSet::avx2)) return LaneSet::avx2;
  return LaneSet::scalar;
}

void cinv6_many(Mat6* const* m, bool* ok, int count, LaneSet set) {
  assert(lane_set_available(set));
  // A single matrix is done by cdgemp itself: in a group of its own it would cost as much as
  // the full group.
  if (set == LaneSet::scalar || count % static_cast<int>(set) == 1) {
    const int first = set == LaneSet::scalar ? 0 : count - 1;
    for (int s = first; s < count; ++s) {
      Mat6 a = *m[s];
      Mat6& ei = *m[s];
      ei.fill(cplx(0.0, 0.0));
      for (int i = 0; i < 6; ++i) ei[7 * i] = 1.0;
      int flag = 0;
      cdgemp(a.data(), ei.data(), 6, 6, 0.0, flag);
      ok[s] = flag != 0;
      if (!ok[s]) {
        ei.fill(cplx(0.0, 0.0));
        for (int i = 0; i < 6; ++i) ei[7 * i] = 1.0;
      }
    }
    count = first;
  }
  double* mats[NSUBMAX];
  int flags[NSUBMAX];
  for (int s0 = 0; s0 < count; s0 += NSUBMAX) {
    const int n = count - s0 < NSUBMAX ? count - s0 : NSUBMAX;
    for (int s = 0; s < n; ++s) mats[s] = reinterpret_cast<double*>(m[s0 + s]->data());
#ifdef TIRAX_AVX2_LANES
    if (set == LaneSet::avx2) cinv6_lanes_avx2(mats, flags, n);
#endif
#ifdef TIRAX_AVX512_LANES
    if (set == LaneSet::avx512) {
      // Groups of eight; a rest of two to four matrices fills a four-lane group instead of half
      // an eight-lane one.
      const int rest = n % 8 <= 4 ? n % 8 : 0;
      if (n > rest) cinv6_lanes_avx512(mats, flags, n - rest);
      if (rest > 0) cinv6_lanes_avx2(mats + (n - rest), flags + (n - rest), rest);
    }
#endif
#ifdef TIRAX_SSE2_LANES
    if (set == LaneSet::sse2) CinvLanes<Sse2>::run(mats, flags, n);
#endif
    for (int s = 0; s < n; ++s) ok[s0 + s] = flags[s] != 0;
  }
}

}  // namespace tirax
