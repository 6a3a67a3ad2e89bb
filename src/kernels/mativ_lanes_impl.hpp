#pragma once
// The gravity-free layer matrix E (kogmat without buoyancy, kogmat.cpp) and its closed-form
// inverse E^-1 (kogmativ) for W layers at once, one per SIMD lane, each lane with its own
// wavenumber, depth, moduli and density. Included after cinv_lanes_impl.hpp by the translation
// units that instantiate it for one instruction set (cinv_lanes_avx2.cpp: four lanes,
// cinv_lanes_avx512.cpp: eight); T supplies the vector types as for CinvLanes.
//
// Every lane performs kogmat's or kogmativ's operations in their order, each rounded on its
// own, with the complex arithmetic of the kernels (-fcx-fortran-rules, carith.hpp):
// - a real times a complex number scales both parts: 4.0 * k * M is (4.0 k) M, gp4 * z * mu is
//   (gp4 z) mu, -gp4 * (L + kz mu) is (-gp4) (L + (kz mu)), -2.0 * k * k * z * L is
//   (((-2 k) k) z) L;
// - a real plus a complex number adds to the real part and keeps the imaginary part; a real
//   minus a complex number is the negated complex number plus the real (the real part
//   -b + a, the same bits as a - b, the imaginary part negated);
// - the one complex product, (4 k M) mu, as CinvLanes::mul: (ar br + ai (-bi), ai br + ar bi),
//   the same bits as (ar br - ai bi, ar bi + ai br);
// - the denominators (kogmativ's five, kogmat's mu of r = (la + mu)/mu) prepared by Smith's
//   method and every quotient formed with them, the branch selected per lane
//   (CinvLanes::divisor, div); a real numerator x is the complex number (x, +0);
// - equal expressions give equal bits, so a quotient formed twice is formed once here;
// - five quotients of kogmativ have the numerator of another one negated (-kzL, -mu, -1, gp4 z,
//   (-gp4 z) mu) over the same denominator: Smith's sums of the two are then, part by part,
//   each other's negation, or equal where a sum is exactly zero, and so are the quotients
//   (quot_like), which are divided only where neither holds or a NaN is involved.
// The lanes never mix: each is the bits kogmat or kogmativ gives for its own layer.
//
// Header-only and without includes of its own, for the reason given in cinv_lanes_impl.hpp.

namespace tirax {

template <class T>
struct MativLanes {
  using C = CinvLanes<T>;
  using V = typename C::V;
  using I = typename C::I;
  using Div = typename C::Div;
  static constexpr int W = T::W;

  // A complex value in every lane.
  struct Z {
    V r, i;
  };
  static Z add(const Z& a, const Z& b) { return {a.r + b.r, a.i + b.i}; }
  static Z sub(const Z& a, const Z& b) { return {a.r - b.r, a.i - b.i}; }
  static Z neg(const Z& a) { return {-a.r, -a.i}; }
  static Z scale(V d, const Z& a) { return {d * a.r, d * a.i}; }
  static Z real(V x) { return {x, C::splat(0.0)}; }
  static Z mul(const Z& a, const Z& b) {
    Z p;
    C::mul(a.r, a.i, C::fac(b.r, b.i), p.r, p.i);
    return p;
  }
  static Div divisor(const Z& b) { return C::divisor(b.r, b.i); }
  static Z div(const Z& a, const Div& d) { return quot(sums(a, d), d); }
  // Smith's quotient a/b in its two steps, as CinvLanes::div: the sums t, then t/denom.
  static Z sums(const Z& a, const Div& d) {
    const V x = d.iml ? a.r : a.i, y = d.iml ? a.i : a.r;
    const V t1 = a.i * d.ratio - a.r;
    const V t2 = a.i - a.r * d.ratio;
    return {x * d.ratio + y, d.iml ? t1 : t2};
  }
  static Z quot(const Z& t, const Div& d) { return {t.r / d.denom, t.i / d.denom}; }
  // The quotient by d of a numerator whose sums tn are, part by part and lane by lane, mostly
  // the sums t of another quotient q by d or their negation: an equal dividend gives the equal
  // quotient and the negated dividend the negated quotient, bit for bit (the division is
  // correctly rounded and its sign is the product of the signs); only a NaN that the division
  // itself makes (0/0, inf/inf) carries the processor's sign instead. So the parts are taken
  // from q where q is not NaN and tn is t or -t, and divided where any lane is left.
  static V quot_like(V tn, V t, V q, V denom) {
    const V nt = -t, nq = -q;
    const I same = (I)tn == (I)t, negated = (I)tn == (I)nt;
    const I left = ~(same | negated) | (I)(q != q);
    if (T::any(left)) return tn / denom;
    return same ? q : nq;
  }
  static Z div_like(const Z& a, const Div& d, const Z& t, const Z& q) {
    const Z tn = sums(a, d);
    return {quot_like(tn.r, t.r, q.r, d.denom), quot_like(tn.i, t.i, q.i, d.denom)};
  }

  static V load(const double* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  // W complex values (re, im interleaved) to a vector of real and one of imaginary parts.
  static void split(const double* p, Z& v) {
    const V a = load(p), b = load(p + W);
    if constexpr (W == 4) {
      v.r = __builtin_shufflevector(a, b, 0, 2, 4, 6);
      v.i = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    } else if constexpr (W == 8) {
      v.r = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
      v.i = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    } else {
      for (int l = 0; l < W; ++l) {
        v.r[l] = p[2 * l];
        v.i[l] = p[2 * l + 1];
      }
    }
  }

  // The layer parameters of W lanes as vectors: lane j < n from k[j], z[j], la[j], mu[j] (la
  // and mu as (re, im) pairs) and rho[j]; lanes n..W-1 repeat lane 0.
  struct Params {
    V k, z;
    Z la, mu;
    V rho;
  };
  static Params params(int n, const double* k, const double* z, const double* la,
                       const double* mu, const double* rho) {
    Params p;
    if (n == W) {
      // whole vectors straight from the arrays (a vector load of values just stored one by one
      // would wait for the stores); la and mu as their (re, im) pairs split into two vectors
      p.k = load(k);
      p.z = load(z);
      split(la, p.la);
      split(mu, p.mu);
      p.rho = load(rho);
    } else {
      double in[7][W];
      for (int l = 0; l < W; ++l) {
        const int s = l < n ? l : 0;
        in[0][l] = k[s];
        in[1][l] = z[s];
        in[2][l] = la[2 * s];
        in[3][l] = la[2 * s + 1];
        in[4][l] = mu[2 * s];
        in[5][l] = mu[2 * s + 1];
        in[6][l] = rho[s];
      }
      p = {load(in[0]), load(in[1]), Z{load(in[2]), load(in[3])}, Z{load(in[4]), load(in[5])},
           load(in[6])};
    }
    return p;
  }

  // Lane j of the first `count` entries (re, im) (all 36, or the 24 of columns 0..3) to out[j]
  // (72 doubles, (re, im) interleaved, column-major) for j < n; the other lanes write nowhere.
  static void store(int n, double* const* out, const V* re, const V* im, int count = 36) {
    double pad[72];
    double* mat[W];
    for (int l = 0; l < W; ++l) mat[l] = l < n ? out[l] : pad;
    if constexpr (requires { T::from_lanes(re, im, mat, count); }) {
      T::from_lanes(re, im, mat, count);
    } else {
      for (int l = 0; l < n; ++l)
        for (int e = 0; e < count; ++e) {
          mat[l][2 * e] = re[e][l];
          mat[l][2 * e + 1] = im[e][l];
        }
    }
  }

  // ei[j] = E^-1 of lane j for j < n <= W, the layer of lane j given by k[j], z[j], la[j],
  // mu[j] and rho[j] (as params); fourpig = 4 pi G. Lanes n..W-1 repeat lane 0 and write
  // nowhere.
  static void run(int n, double* const* ei, const double* k, const double* z, const double* la,
                  const double* mu, const double* rho, double fourpig) {
    const Params p = params(n, k, z, la, mu, rho);
    V re[36], im[36];
    inverse(p.k, p.z, p.la, p.mu, p.rho, fourpig, re, im);
    store(n, ei, re, im);
  }

  // e[j] = E of lane j (kogmat without buoyancy), otherwise as run. Columns 0..3 are formed in
  // the lanes and moved out; columns 4 and 5, the potential modes (0, 0, 0, 0, 1, +-k), are
  // written lane by lane (moves and the exact negation only: the entries never pass through the
  // transposition, whose shuffles dominate the time).
  static void run_matrix(int n, double* const* e, const double* k, const double* z,
                         const double* la, const double* mu, const double* rho, double fourpig) {
    const Params p = params(n, k, z, la, mu, rho);
    V re[24], im[24];
    columns(p.k, p.z, p.la, p.mu, p.rho, fourpig, re, im);
    store(n, e, re, im, 24);
    for (int l = 0; l < n; ++l) {
      double* c4 = e[l] + 48;
      for (int d = 0; d < 24; ++d) c4[d] = 0.0;
      c4[8] = 1.0;
      c4[10] = k[l];
      c4[20] = 1.0;
      c4[22] = -k[l];
    }
  }

  // The entries (re, im) of E^-1, entry (r, c) at [6 c + r].
  static void inverse(V k, V z, const Z& la, const Z& mu, V rho, double fourpig, V* re, V* im) {
    const V zero = C::splat(0.0);
    const V gp4 = C::splat(fourpig) * rho;
    const Z M = add(la, scale(C::splat(2.0), mu));
    const Z L = add(la, mu);
    const V kz = k * z;
    const V k4 = C::splat(4.0) * k;
    const Z m4k = scale(k4, M);
    const Div by_m2 = divisor(scale(C::splat(2.0), M));
    const Div by_m4k = divisor(m4k);
    const Div by_m4kmu = divisor(mul(m4k, mu));
    const Z kzL = scale(kz, L);
    const Div by_m2k = divisor(scale(C::splat(2.0) * k, M));
    const Div by_m4k2 = divisor(scale(k4 * k, M));
    auto put = [&](int r, int c, const Z& v) {
      re[6 * c + r] = v.r;
      im[6 * c + r] = v.i;
    };
    const V one = C::splat(1.0);
    // quotient pairs with negated numerators: the second from the first where it may
    const Z t00 = sums(kzL, by_m2), q00 = quot(t00, by_m2);
    put(0, 0, q00);
    put(0, 1, div(add(mu, kzL), by_m4kmu));
    put(0, 2, div(scale(one - kz, L), by_m2));
    put(0, 3, div(sub(M, kzL), by_m4kmu));
    put(1, 0, div_like(neg(kzL), by_m2, t00, q00));
    put(1, 1, div(sub(kzL, mu), by_m4kmu));
    put(1, 2, div(scale(-(one + kz), L), by_m2));
    put(1, 3, div(add(M, kzL), by_m4kmu));
    const Z t20 = sums(mu, by_m2), mu_m2 = quot(t20, by_m2);
    put(2, 0, mu_m2);
    const Z t21 = sums(real(one), by_m4k), q21 = quot(t21, by_m4k);
    put(2, 1, q21);
    put(2, 2, div_like(neg(mu), by_m2, t20, mu_m2));
    const Z m1_m4k = div_like(real(-one), by_m4k, t21, q21);
    put(2, 3, m1_m4k);
    put(3, 0, mu_m2);
    put(3, 1, m1_m4k);
    put(3, 2, mu_m2);
    put(3, 3, m1_m4k);
    for (int r = 0; r < 4; ++r) {
      put(r, 4, real(zero));
      put(r, 5, real(zero));
    }
    const V ngp4 = -gp4;
    const V gp4z = gp4 * z;
    const V ngp4z = ngp4 * z;
    const Z t41 = sums(real(ngp4z), by_m4k), q41 = quot(t41, by_m4k);
    const Z t42 = sums(scale(gp4z, mu), by_m2), q42 = quot(t42, by_m2);
    put(4, 0, div(scale(gp4, sub(L, scale(kz, mu))), by_m2k));
    put(4, 1, q41);
    put(4, 2, q42);
    put(4, 3, div(real(gp4 * (one + kz)), by_m4k2));
    put(4, 4, real(C::splat(0.5)));
    // (-1)/x is -(1/x) bit for bit
    const V inv2k = one / (C::splat(2.0) * k);
    put(4, 5, real(inv2k));
    put(5, 0, div(scale(ngp4, add(L, scale(kz, mu))), by_m2k));
    put(5, 1, div_like(real(gp4z), by_m4k, t41, q41));
    put(5, 2, div_like(scale(ngp4z, mu), by_m2, t42, q42));
    put(5, 3, div(real(ngp4 * (one - kz)), by_m4k2));
    put(5, 4, real(C::splat(0.5)));
    put(5, 5, real(-inv2k));
  }

  // The entries (re, im) of columns 0..3 of E, entry (r, c) at [6 c + r]: the gravity-free
  // columns with their potential rows.
  static void columns(V k, V z, const Z& la, const Z& mu, V rho, double fourpig, V* re, V* im) {
    const V zero = C::splat(0.0), one = C::splat(1.0);
    auto put = [&](int r, int c, const Z& v) {
      re[6 * c + r] = v.r;
      im[6 * c + r] = v.i;
    };
    const Z L = add(la, mu);
    const Z r = div(L, divisor(mu));  // formed once: kogmat's second L/mu has the same bits
    const V kz = k * z;
    const V k2 = C::splat(2.0) * k, nk2 = C::splat(-2.0) * k;
    const Z two_kmu = scale(k2, mu);
    // columns 0 and 1: exp(+-kz) modes
    put(0, 0, real(one));
    put(1, 0, two_kmu);
    put(2, 0, real(one));
    put(3, 0, two_kmu);
    put(0, 1, real(one));
    put(1, 1, neg(two_kmu));
    put(2, 1, real(-one));
    put(3, 1, two_kmu);
    // columns 2 and 3: z exp(+-kz) modes; a real plus a complex number adds to the real part
    // only, a real minus a complex number negates the imaginary part
    const V omkz = one - kz, opkz = one + kz;
    const Z rm = scale(omkz, r);  // (1 - kz) r
    const Z rz = scale(kz, r);    // kz r
    const Z rp = scale(opkz, r);  // (1 + kz) r
    put(0, 2, {one + rm.r, rm.i});
    put(1, 2, scale(k2 * omkz, L));
    put(2, 2, {-(one + rz.r), -rz.i});
    put(3, 2, scale(nk2 * k * z, L));
    put(0, 3, {one + rp.r, rp.i});
    put(1, 3, scale(nk2 * opkz, L));
    put(2, 3, {one - rz.r, -rz.i});
    put(3, 3, scale(k2 * k * z, L));
    // potential rows (Phi, Q) of columns 0..3
    const V gp4 = C::splat(fourpig) * rho, ngp4 = -gp4;
    const V gp4z = gp4 * z;
    put(4, 0, real(zero));
    put(5, 0, real(ngp4));
    put(4, 1, real(zero));
    put(5, 1, real(ngp4));
    put(4, 2, real(gp4z));
    put(5, 2, {gp4 * (kz - rm.r), gp4 * -rm.i});
    put(4, 3, real(gp4z));
    put(5, 3, {ngp4 * (kz + rp.r), ngp4 * rp.i});
  }
};

}  // namespace tirax
