#pragma once
// Inverses of several 6x6 layer matrices at once, each with the arithmetic of cdgemp.
//
// The layer matrices of one kernel evaluation are independent of each other, so their inverses
// can run side by side in the lanes of vector registers (cinv_lanes_impl.hpp): two matrices at a
// time with SSE2, four with AVX2, eight with AVX-512. Every lane performs cdgemp's operations in
// cdgemp's order, so each inverse is the bits cdgemp gives, whatever the instruction set. The
// instruction set is chosen when the program runs (AVX-512F, else AVX2, where the processor has
// it); the code of each lives in its own translation unit, compiled with -mavx2 or -mavx512f
// only (never with fused multiply-add).
#include <array>

#include "common/types.hpp"

namespace tirax {

// How the inverses are computed: one matrix after the other with cdgemp, or 2 (SSE2), 4 (AVX2)
// or 8 (AVX-512) matrices side by side.
enum class LaneSet { scalar = 1, sse2 = 2, avx2 = 4, avx512 = 8 };

// Whether the kernels' AVX2 code runs under `set` (AVX-512 processors have AVX2).
inline bool uses_avx2(LaneSet set) { return set == LaneSet::avx2 || set == LaneSet::avx512; }

// The set the kernels use: AVX-512, else AVX2, where this build and the processor have it, else
// scalar.
LaneSet best_lane_set();
// Whether this build and this processor run `set`.
bool lane_set_available(LaneSet set);

// Inverts m[0..count-1] in place: each becomes its inverse as cdgemp computes it (eps = 0, the
// identity as right-hand sides), and ok[s] = true; where cdgemp finds the matrix singular,
// m[s] becomes the identity and ok[s] = false. `set` must be available.
void cinv6_many(std::array<cplx, 36>* const* m, bool* ok, int count, LaneSet set);

}  // namespace tirax
