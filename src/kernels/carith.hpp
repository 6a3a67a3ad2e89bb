#pragma once
// Complex arithmetic of the kernel routines, arranged for speed without changing a bit.
//
// The kernels divide many values by the same complex number (a pivot, a determinant, a modulus
// combination of one layer) and spend most of their time in small complex matrix products.
// The helpers below evaluate exactly the operations the compiler's own complex operators
// evaluate (GCC's inline expansion under -fcx-fortran-rules, see CMakeLists.txt), in the same
// order and the same rounding, but
// - split a quotient a/b into the part that depends on b alone (CDivisor: Smith's ratio and
//   denominator, one real division) and the part per numerator (cdiv: the two final real
//   divisions, done as one two-lane division), so that n quotients by one b cost n + 1
//   divisions instead of 3n;
// - hold a complex number as a two-lane vector (re, im) so that products and sums run on both
//   parts at once.
// The equality with the plain operators is checked bit for bit by the kernel tests.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

#include "common/types.hpp"

namespace tirax {

// Two doubles (re, im) in one SIMD register (GCC/Clang vector extension; SSE2 on x86-64).
typedef double v2d __attribute__((vector_size(16)));
typedef std::int64_t v2i __attribute__((vector_size(16)));

// std::complex<double> is laid out as double[2] (re, im).
inline v2d vload(const cplx& z) {
  v2d v;
  std::memcpy(&v, reinterpret_cast<const double*>(&z), sizeof v);
  return v;
}
inline void vstore(cplx& z, v2d v) { std::memcpy(reinterpret_cast<double*>(&z), &v, sizeof v); }
inline cplx vcplx(v2d v) { return cplx(v[0], v[1]); }

// The factors of a product a*b = (ar br - ai bi, ar bi + ai br) in vector form: for a fixed b,
// bre = (br, br) and bim = (-bi, bi); then a*b = a*bre + swap(a)*bim. The negation is exact and
// the real part ar br + (-(ai bi)) is ar br - ai bi by definition of the subtraction; the
// imaginary part ai br + ar bi equals ar bi + ai br (the sum of two numbers is commutative).
struct VFactor {
  v2d bre, bim;
  VFactor() = default;
  explicit VFactor(const cplx& b) : bre{b.real(), b.real()}, bim{-b.imag(), b.imag()} {}
};
inline v2d vswap(v2d a) { return v2d{a[1], a[0]}; }
inline v2d vmul(v2d a, const VFactor& f) { return a * f.bre + vswap(a) * f.bim; }
// The same with the swapped a already at hand (for an a used with several factors).
inline v2d vmul(v2d a, v2d aswap, const VFactor& f) { return a * f.bre + aswap * f.bim; }
// a*d for a real d: (ar d, ai d), as std::complex multiplies by a real number.
inline v2d vscale(v2d a, double d) { return a * v2d{d, d}; }

// The divisor b of a complex quotient a/b prepared by Smith's method, as the compiler does it:
// if |br| < |bi|: ratio = br/bi, denom = br*ratio + bi; otherwise ratio = bi/br,
// denom = bi*ratio + br (also when a part is NaN: the comparison is then false).
struct CDivisor {
  bool im_larger;
  double ratio, denom;
  CDivisor() = default;
  explicit CDivisor(const cplx& b) {
    const double br = b.real(), bi = b.imag();
    im_larger = std::fabs(br) < std::fabs(bi);
    if (im_larger) {
      ratio = br / bi;
      denom = br * ratio + bi;
    } else {
      ratio = bi / br;
      denom = bi * ratio + br;
    }
  }
};

// a/b with b prepared: ((ar*ratio + ai), (ai*ratio - ar))/denom if |br| < |bi|, otherwise
// ((ai*ratio + ar), (ai - ar*ratio))/denom; both parts divided in one two-lane division.
inline v2d vdiv(v2d a, const CDivisor& d) {
  const double ar = a[0], ai = a[1];
  v2d t;
  if (d.im_larger)
    t = v2d{ar * d.ratio + ai, ai * d.ratio - ar};
  else
    t = v2d{ai * d.ratio + ar, ai - ar * d.ratio};
  return t / v2d{d.denom, d.denom};
}
inline cplx cdiv(const cplx& a, const CDivisor& d) { return vcplx(vdiv(vload(a), d)); }
// 1/b, as the compiler evaluates (1 + 0i)/b.
inline cplx crecip(const CDivisor& d) { return cdiv(cplx(1.0, 0.0), d); }

// exp(x) of a complex x with the bits of the C library's complex exponential, which for a
// finite real part r <= 709 and |Im x| <= DBL_MIN (in particular a real argument, Im x = +-0)
// skips the sine and cosine and returns (exp(r) * 1, exp(r) * Im x). That case is formed here
// without the call, and exp(+-0) = 1 exactly without exp: the exponentials at the top of a layer
// (z = 0) and those of real moduli. Every other argument goes to the library.
// tests/kernels/bitwise_test.cpp compares both with std::exp bit for bit.
inline cplx cexp_lib(const cplx& x) {
  const double r = x.real(), im = x.imag();
  if (std::fabs(im) <= 0x1p-1022 && r >= -0x1.fffffffffffffp+1023 && r <= 709.0) {
    const double e = r == 0.0 ? 1.0 : std::exp(r);
    return cplx(e, e * im);
  }
  return std::exp(x);
}

}  // namespace tirax
