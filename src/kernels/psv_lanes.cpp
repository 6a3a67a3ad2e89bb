/*
 * Runs kernel steps for several wavenumbers or layers at once, choosing by LaneSet between the
 * AVX-512 routines, the AVX2 routines and a loop over the one-wavenumber code. The 6 x 3 solution
 * matrices and the source right-hand sides travel in lane blocks, where the same entry of
 * neighbouring lanes lies side by side. Layer matrices stay separate, one Mat6 per lane, and are
 * handed to the vector code as pointers to doubles. The reference routines unpack a block into
 * ordinary matrices, call the scalar kernel lane by lane and pack the results again, so both
 * routes share one interface.
 */
#include "kernels/psv_lanes.hpp"

#include <cassert>

#include "common/diagnostics.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/kogpsv.hpp"

namespace tirax {

#ifdef TIRAX_AVX2_LANES
// cinv_lanes_avx2.cpp: four lanes
void prop_step_lanes_avx2(const double* const* a, const double* const* b, double* y, double* yr,
                          const double* eps, int grow, bool rescale_yr);
unsigned solve_source_level_lanes_avx2(const double* yup, const double* ylo, double* x);
// Complex arguments cross this boundary as plain doubles, so la and mu hold 2 n values, (re, im)
// for one layer after the other. n may be smaller than the lane count.
void kogmativ_nograv_lanes_avx2(int n, double* const* ei, const double* k, const double* z,
                                const double* la, const double* mu, const double* rho,
                                double fourpig);
void kogmat_nograv_lanes_avx2(int n, double* const* e, const double* k, const double* z,
                              const double* la, const double* mu, const double* rho,
                              double fourpig);
#endif
#ifdef TIRAX_AVX512_LANES
// cinv_lanes_avx512.cpp: eight lanes
void prop_step_lanes_avx512(const double* const* a, const double* const* b, double* y,
                            double* yr, const double* eps, int grow, bool rescale_yr);
unsigned solve_source_level_lanes_avx512(const double* yup, const double* ylo, double* x);
void kogmativ_nograv_lanes_avx512(int n, double* const* ei, const double* k, const double* z,
                                  const double* la, const double* mu, const double* rho,
                                  double fourpig);
void kogmat_nograv_lanes_avx512(int n, double* const* e, const double* k, const double* z,
                                const double* la, const double* mu, const double* rho,
                                double fourpig);
#endif

namespace {

// The lanes' matrices as (re, im) pairs of doubles.
template <int W>
void matrix_pointers(const Mat6* const* m, const double** p) {
  // The cast relies on std::complex<double> being laid out as its real part followed by its
  // imaginary part. All W entries of m are dereferenced, so a caller with fewer wavenumbers must
  // still supply a matrix for every lane.
  for (int l = 0; l < W; ++l) p[l] = reinterpret_cast<const double*>(m[l]->data());
}
// The same for matrices written by the lanes (the first n of W).
template <int W>
void matrix_pointers(int n, Mat6* const* m, double** p) {
  // Entries n..W-1 of p stay unset. The callee must go by n and not read them, as
  // MativLanes::store does by pointing the spare lanes at a scratch array.
  for (int l = 0; l < n; ++l) p[l] = reinterpret_cast<double*>(m[l]->data());
}

}  // namespace

namespace {

// The moves of to_lane_block and from_lane_block with the lane count known to the compiler (so
// that the inner loops unroll).
template <int W>
void to_block(const cplx* const* m, int n, double* blk) {
  for (int e = 0; e < n; ++e)
    for (int l = 0; l < W; ++l) {
      // Each entry takes 2 W doubles: W real parts, then W imaginary parts, so that a whole vector
      // loads without shuffling. With W = 4, entry 1 of lane 2 has its real part at 2*1*4 + 2 = 10
      // and its imaginary part at 3*4 + 2 = 14.
      blk[2 * e * W + l] = m[l][e].real();
      blk[(2 * e + 1) * W + l] = m[l][e].imag();
    }
}
template <int W>
void from_block(const double* blk, int n, cplx* const* m) {
  // Exact inverse of to_block: values are moved without arithmetic, so a round trip keeps every
  // bit.
  for (int e = 0; e < n; ++e)
    for (int l = 0; l < W; ++l) m[l][e] = cplx(blk[2 * e * W + l], blk[(2 * e + 1) * W + l]);
}

}  // namespace

// Packs n complex entries of each of w lanes; blk needs room for 2 n w doubles. The fixed widths
// and the default branch use the same index formula, so the layout depends on w alone.
void to_lane_block(const cplx* const* m, int n, int w, double* blk) {
  switch (w) {
    case 8: to_block<8>(m, n, blk); return;
    case 4: to_block<4>(m, n, blk); return;
    default:
      for (int e = 0; e < n; ++e)
        for (int l = 0; l < w; ++l) {
          blk[2 * e * w + l] = m[l][e].real();
          blk[(2 * e + 1) * w + l] = m[l][e].imag();
        }
  }
}

// Must be called with the same n and w as the packing, since the block carries no record of its
// shape. Every m[0..w-1] is written.
void from_lane_block(const double* blk, int n, int w, cplx* const* m) {
  switch (w) {
    case 8: from_block<8>(blk, n, m); return;
    case 4: from_block<4>(blk, n, m); return;
    default:
      for (int e = 0; e < n; ++e)
        for (int l = 0; l < w; ++l) m[l][e] = cplx(blk[2 * e * w + l], blk[(2 * e + 1) * w + l]);
  }
}

// With AVX2 or AVX-512 the lanes run side by side (psv_lanes_impl.hpp); otherwise, and as the
// reference the tests compare with, one lane after the other with the one-wavenumber routines.
void prop_step_lanes(LaneSet set, const Mat6* const* a, const Mat6* const* b, double* y,
                     double* yr, const double* eps, int grow, bool rescale_yr) {
  // This check disappears under NDEBUG. A set whose branch is not compiled in then falls through
  // to the reference loop at the end.
  assert(lane_set_available(set));
#ifdef TIRAX_AVX512_LANES
  if (set == LaneSet::avx512) {
    // No lane count is passed, so all eight lanes are propagated and a, b and eps need eight valid
    // entries, even if some lanes merely repeat another.
    const double *pa[8], *pb[8];
    matrix_pointers<8>(a, pa);
    matrix_pointers<8>(b, pb);
    prop_step_lanes_avx512(pa, pb, y, yr, eps, grow, rescale_yr);
    return;
  }
#endif
#ifdef TIRAX_AVX2_LANES
  if (set == LaneSet::avx2) {
    const double *pa[4], *pb[4];
    matrix_pointers<4>(a, pa);
    matrix_pointers<4>(b, pb);
    prop_step_lanes_avx2(pa, pb, y, yr, eps, grow, rescale_yr);
    return;
  }
#endif
  prop_step_lanes_reference(set, a, b, y, yr, eps, grow, rescale_yr);
}

// x is both input and output: it enters with the right-hand sides and leaves with the solutions.
// Bit l of the result is set where lane l could be solved.
unsigned solve_source_level_lanes(LaneSet set, const double* yup, const double* ylo, double* x) {
  assert(lane_set_available(set));
#ifdef TIRAX_AVX512_LANES
  if (set == LaneSet::avx512) return solve_source_level_lanes_avx512(yup, ylo, x);
#endif
#ifdef TIRAX_AVX2_LANES
  if (set == LaneSet::avx2) return solve_source_level_lanes_avx2(yup, ylo, x);
#endif
  return solve_source_level_lanes_reference(set, yup, ylo, x);
}

void prop_step_lanes_reference(LaneSet set, const Mat6* const* a, const Mat6* const* b, double* y,
                               double* yr, const double* eps, int grow, bool rescale_yr) {
  const int w = psv_lanes(set);
  // prop_step wants each 6 x 3 matrix contiguous, hence these per-lane copies of 18 complex
  // entries. They are sized for the widest set, and the first w are used.
  Mat63 yl[PSV_LANES_MAX], yrl[PSV_LANES_MAX];
  cplx* py[PSV_LANES_MAX];
  cplx* pyr[PSV_LANES_MAX];
  for (int l = 0; l < w; ++l) {
    py[l] = yl[l].data();
    pyr[l] = yrl[l].data();
  }
  from_lane_block(y, 18, w, py);
  from_lane_block(yr, 18, w, pyr);
  for (int l = 0; l < w; ++l)
    prop_step(*a[l], *b[l], yl[l], yrl[l], eps[l], grow, rescale_yr, set);
  to_lane_block(py, 18, w, y);
  // yr is packed again even without rescale_yr; the copies are exact, so entries the step leaves
  // alone return with the same bits.
  to_lane_block(pyr, 18, w, yr);
}

unsigned solve_source_level_lanes_reference(LaneSet set, const double* yup, const double* ylo,
                                            double* x) {
  const int w = psv_lanes(set);
  Mat63 u[PSV_LANES_MAX], d[PSV_LANES_MAX];
  // Six unknowns for each of the NSRC source types, stored source after source.
  cplx xl[PSV_LANES_MAX][6 * NSRC];
  cplx* pu[PSV_LANES_MAX];
  cplx* pd[PSV_LANES_MAX];
  cplx* px[PSV_LANES_MAX];
  for (int l = 0; l < w; ++l) {
    pu[l] = u[l].data();
    pd[l] = d[l].data();
    px[l] = xl[l];
  }
  // The solver works on copies, so the caller's yup and ylo blocks stay as they were.
  from_lane_block(yup, 18, w, pu);
  from_lane_block(ylo, 18, w, pd);
  from_lane_block(x, 6 * NSRC, w, px);
  unsigned ok = 0;
  // A failing lane leaves its bit clear and does not stop the others. With four lanes of which
  // only lane 2 fails, ok is 1 + 2 + 8 = 11.
  for (int l = 0; l < w; ++l)
    if (solve_source_level(u[l], d[l], xl[l])) ok |= 1u << l;
  // Failed lanes are packed back as well, so the caller must consult the mask before using a lane
  // of x.
  to_lane_block(px, 6 * NSRC, w, x);
  return ok;
}

namespace {

// A gravity-free closed form (E or E^-1) of n layers: side by side by the instruction set's
// form (avx512 or avx2; null where this build has none), else one after the other by `ref`.
using NogravLanes = void (*)(int, double* const*, const double*, const double*, const double*,
                             const double*, const double*, double);
using NogravOneByOne = void (*)(int, Mat6* const*, const double*, const double*, const cplx*,
                                const cplx*, const double*);
// Shared by E and E^-1, which differ just in the three function pointers. The reference takes no
// lane set because it simply loops over the n layers.
void nograv_dispatch(LaneSet set, int n, Mat6* const* m, const double* k, const double* z,
                     const cplx* la, const cplx* mu, const double* rho,
                     [[maybe_unused]] NogravLanes avx512, [[maybe_unused]] NogravLanes avx2,
                     NogravOneByOne ref) {
  assert(lane_set_available(set) && n >= 0 && n <= psv_lanes(set));
  // Unused in a build without vector lanes, where the reference takes la and mu as complex
  // numbers.
  [[maybe_unused]] const double* pla = reinterpret_cast<const double*>(la);
  [[maybe_unused]] const double* pmu = reinterpret_cast<const double*>(mu);
#ifdef TIRAX_AVX512_LANES
  if (set == LaneSet::avx512) {
    double* p[8];
    matrix_pointers<8>(n, m, p);
    avx512(n, p, k, z, pla, pmu, rho, FOURPIG);
    return;
  }
#endif
#ifdef TIRAX_AVX2_LANES
  if (set == LaneSet::avx2) {
    double* p[4];
    matrix_pointers<4>(n, m, p);
    avx2(n, p, k, z, pla, pmu, rho, FOURPIG);
    return;
  }
#endif
  ref(n, m, k, z, la, mu, rho);
}

#ifdef TIRAX_AVX512_LANES
constexpr NogravLanes MATIV_512 = kogmativ_nograv_lanes_avx512;
constexpr NogravLanes MAT_512 = kogmat_nograv_lanes_avx512;
#else
// The null pointer is never called, because the branch of nograv_dispatch that would use it is
// compiled under the same macro.
constexpr NogravLanes MATIV_512 = nullptr;
constexpr NogravLanes MAT_512 = nullptr;
#endif
#ifdef TIRAX_AVX2_LANES
constexpr NogravLanes MATIV_256 = kogmativ_nograv_lanes_avx2;
constexpr NogravLanes MAT_256 = kogmat_nograv_lanes_avx2;
#else
constexpr NogravLanes MATIV_256 = nullptr;
constexpr NogravLanes MAT_256 = nullptr;
#endif

}  // namespace

void kogmativ_nograv_lanes(LaneSet set, int n, Mat6* const* ei, const double* k, const double* z,
                           const cplx* la, const cplx* mu, const double* rho) {
  nograv_dispatch(set, n, ei, k, z, la, mu, rho, MATIV_512, MATIV_256,
                  kogmativ_nograv_lanes_reference);
}

void kogmativ_nograv_lanes_reference(int n, Mat6* const* ei, const double* k, const double* z,
                                     const cplx* la, const cplx* mu, const double* rho) {
  Diagnostics unused;  // the closed form cannot fail
  for (int j = 0; j < n; ++j) {
    LayerModes lm;
    // The modes must be filled before kogmativ reads them. lm is declared inside the loop, so
    // nothing carries over from one layer to the next.
    kogmodes(lm, k[j], la[j], mu[j], rho[j], 0.0, true);
    kogmativ(*ei[j], lm, z[j], unused);
  }
}

void kogmat_nograv_lanes(LaneSet set, int n, Mat6* const* e, const double* k, const double* z,
                         const cplx* la, const cplx* mu, const double* rho) {
  nograv_dispatch(set, n, e, k, z, la, mu, rho, MAT_512, MAT_256, kogmat_nograv_lanes_reference);
}

void kogmat_nograv_lanes_reference(int n, Mat6* const* e, const double* k, const double* z,
                                   const cplx* la, const cplx* mu, const double* rho) {
  for (int j = 0; j < n; ++j) {
    LayerModes lm;
    // Same kogmodes arguments as in the reference for E^-1, so for equal layers the matrix and its
    // inverse are built from the same modes.
    kogmodes(lm, k[j], la[j], mu[j], rho[j], 0.0, true);
    kogmat(*e[j], lm, z[j]);
  }
}

}  // namespace tirax
