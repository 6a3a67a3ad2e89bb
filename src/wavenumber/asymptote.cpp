#include "wavenumber/asymptote.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "wavenumber/cdc3d0.hpp"
#include "wavenumber/tixwvint.hpp"

namespace tirax {

double asymptote_k1(const Sublayers& sub, double zrec, double zs, double kwork) {
  const double z = std::abs(zrec - zs);
  const double zlo = std::min(zrec, zs), zhi = std::max(zrec, zs);
  double delta = std::numeric_limits<double>::infinity();
  double top = 0;
  for (int j = 0; j < sub.nsub; ++j) {
    if (j > 0) top += sub.hsub[static_cast<std::size_t>(j - 1)];
    const bool interface = j == 0 || sub.lsub[static_cast<std::size_t>(j)] !=
                                         sub.lsub[static_cast<std::size_t>(j - 1)];
    if (!interface) continue;
    // An interface between (or at) the two depths is on the direct path: part of the asymptote.
    if (top >= zlo && top <= zhi) continue;
    delta = std::min(delta, 2 * std::min(std::abs(top - zlo), std::abs(top - zhi)));
  }
  // Quantized to powers of 2^(1/4), so that the fit does not move with the rounding of kwork
  // between the steps of the step refinement. The four points stay within 8 k1 z <= 12:
  // further out the kernels are exp(-k z) times their asymptotic level, and y exp(k z) would
  // amplify their rounding errors beyond use. At k1 the interfaces off the path contribute
  // exp(-k1 delta) <= exp(-12) or little more of the kernels.
  const double kint = 12.0 / delta;
  double k1 = std::max(kint, 8.0 * kwork);
  if (z > 0) {
    if (kint > 1.5 / z) return 0.0;  // the kernels decay before the interfaces fade
    k1 = std::min(k1, 1.5 / z);
  }
  k1 = std::exp2(std::floor(4.0 * std::log2(k1)) / 4.0);
  if (!(k1 > 0) || !std::isfinite(k1)) return 0.0;
  return k1;
}

void fit_asymptote(double k1, const Kern (&y)[4], KernelAsymptote& a) {
  // x P(x) = d + c0 x + c1 x^2 + c2 x^3 with x = 1/k through x = 8h, 4h, 2h, h (h = 1/(8 k1)):
  // the inverse of the Vandermonde matrix of the nodes 8, 4, 2, 1 gives d, c0 h, c1 h^2 (rows
  // V) and c2 h^3 (row V3).
  static constexpr double V[3][4] = {{-1.0 / 21, 2.0 / 3, -8.0 / 3, 64.0 / 21},
                                     {1.0 / 12, -13.0 / 12, 11.0 / 3, -8.0 / 3},
                                     {-1.0 / 24, 11.0 / 24, -13.0 / 12, 2.0 / 3}};
  static constexpr double V3[4] = {1.0 / 168, -1.0 / 24, 1.0 / 12, -1.0 / 21};
  const double h = 1.0 / (8.0 * k1);
  double xs[4], e[4];
  for (int j = 0; j < 4; ++j) {
    const double k = k1 * static_cast<double>(1 << j);
    xs[j] = 1.0 / k;
    e[j] = std::exp(k * a.z);
  }
  a.b = 16.0 / k1;
  for (int i = 0; i < 32; ++i) {
    cplx xp[4];
    for (int j = 0; j < 4; ++j) xp[j] = (xs[j] * e[j]) * y[j][i];
    cplx r[3];
    for (int n = 0; n < 3; ++n)
      r[n] = V[n][0] * xp[0] + V[n][1] * xp[1] + V[n][2] * xp[2] + V[n][3] * xp[3];
    a.d[i] = r[0];
    a.c0[i] = r[1] / h;
    a.c1[i] = r[2] / (h * h);
    a.c2[i] = (V3[0] * xp[0] + V3[1] * xp[1] + V3[2] * xp[2] + V3[3] * xp[3]) / (h * h * h);
  }
}

// L[nu + 1][mu] = int_0^inf exp(-k z) k^mu J_nu(k r) dk, nu = -1..3, mu = 0..3 (header).
void asymptote_transforms(double r, double z, double a, double (&L)[5][4]) {
  for (auto& row : L)
    for (double& v : row) v = 0.0;
  if (cdc3d0_on_source(r, 0.0, -z, 0.0)) {
    // The source point: the integrals under the Gaussian taper of length a.
    const double c = std::sqrt(M_PI / 2);
    L[1][0] = c / a;
    L[1][1] = 1 / (a * a);
    L[1][2] = c / (a * a * a);
    L[1][3] = 2 / (a * a * a * a);
  } else if (r > 0) {
    const double R = std::hypot(r, z);
    const double u = r / (R + z);
    for (int nu = 0; nu <= 3; ++nu) {
      const double un = std::pow(u, nu);
      L[nu + 1][0] = un / R;
      L[nu + 1][1] = un * (nu * R + z) / (R * R * R);
      const double N = (nu * nu - 1) * R * R + 3 * nu * z * R + 3 * z * z;
      const double dN = 2 * (nu * nu - 1) * z + 3 * nu * R + 3 * nu * z * z / R + 6 * z;
      const double R2 = R * R, R5 = R2 * R2 * R;
      L[nu + 1][2] = un * N / R5;
      L[nu + 1][3] = un * (nu * N * R + 5 * N * z - R2 * dN) / (R5 * R2);
    }
    for (int mu = 0; mu < 4; ++mu) L[0][mu] = -L[2][mu];
  } else {
    L[1][0] = 1 / z;
    L[1][1] = 1 / (z * z);
    L[1][2] = 2 / (z * z * z);
    L[1][3] = 6 / (z * z * z * z);
  }
}

namespace {

// int_0^inf (1 - exp(-k b)) k^(e-1) exp(-(a k)^2/2) dk, e = 0, 1, by Gauss-Legendre on panels
// uniform up to 1/b and growing geometrically beyond (the integrand varies on the scale 1/b
// near 0 and on the scale k beyond).
double tapered_c2(double b, double a, int e) {
  static constexpr double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                                  0.5384693101056831, 0.9061798459386640};
  static constexpr double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                  0.4786286704993665, 0.2369268850561891};
  const double kend = 12.0 / a;
  auto f = [&](double k) {
    return -std::expm1(-k * b) * (e == 0 ? 1.0 / k : 1.0) * std::exp(-(a * k) * (a * k) / 2);
  };
  double sum = 0, lo = 0;
  while (lo < kend) {
    const double hi = std::min(kend, lo < 1.0 / b ? lo + 0.1 / b : lo * 1.1);
    for (int j = 0; j < 5; ++j) sum += (hi - lo) / 2 * w[j] * f(lo + (hi - lo) / 2 * (1 + x[j]));
    lo = hi;
  }
  return sum;
}

}  // namespace

void asymptote_c2_transforms(double r, double z, double b, double a, double (&G)[5][2]) {
  for (auto& row : G)
    for (double& v : row) v = 0.0;
  const double zb = z + b;
  if (cdc3d0_on_source(r, 0.0, -z, 0.0)) {
    G[1][0] = tapered_c2(b, a, 0);
    G[1][1] = tapered_c2(b, a, 1);
  } else if (r > 0) {
    double L[5][4], Lb[5][4];
    asymptote_transforms(r, z, a, L);
    asymptote_transforms(r, zb, a, Lb);
    const double R = std::hypot(r, z), Rb = std::hypot(r, zb);
    const double u = r / (R + z), ub = r / (Rb + zb);
    // e = 0: int exp(-k z) J_nu(k r) / k dk = u^nu / nu (nu >= 1); for nu = 0 only the
    // difference converges: log((zb + Rb)/(z + R)).
    G[1][0] = std::log((zb + Rb) / (z + R));
    for (int nu = 1; nu <= 3; ++nu) G[nu + 1][0] = (std::pow(u, nu) - std::pow(ub, nu)) / nu;
    G[0][0] = -G[2][0];
    for (int nu = 0; nu < 5; ++nu) G[nu][1] = L[nu][0] - Lb[nu][0];
  } else {
    G[1][0] = std::log(zb / z);
    G[1][1] = 1 / z - 1 / zb;
  }
}

namespace {

// Sets the sums of distance ir to the transforms of the asymptote, with coef(term, i) the
// coefficient of term 0..3 of kernel entry i and L[term][nu + 1][e] the transform of that term
// against k^e J_nu (k^e times the weight k of every sample).
template <class Coef>
void set_sums(WvintWorkspace& ws, int ir, const double (&L)[4][5][2], Coef&& coef) {
  for (int t = 0; t < NSRC; ++t) {
    const int m = SRCORDER[t];
    const double c = SRCSIGN[t];
    auto M = [&](int i, int nu, int e) {
      cplx v = 0.0;
      for (int term = 0; term < 4; ++term) v += coef(term, 8 * t + i) * L[term][nu + 1][e];
      return v;
    };
    const cplx p_m = (M(2, m - 1, 0) + c * M(4, m - 1, 0)) / 2.0;
    const cplx q_p = (M(2, m + 1, 0) - c * M(4, m + 1, 0)) / 2.0;
    const cplx pp_m = (M(3, m - 1, 0) + c * M(5, m - 1, 0)) / 2.0;
    const cplx qp_p = (M(3, m + 1, 0) - c * M(5, m + 1, 0)) / 2.0;
    const cplx v[15] = {M(0, m, 0),
                        p_m - q_p,
                        -c * (p_m + q_p),
                        M(1, m, 0),
                        -M(2, m, 1),
                        0.0,
                        pp_m - qp_p,
                        M(4, m, 1),
                        -c * (pp_m + qp_p),
                        (M(0, m - 1, 1) - M(0, m + 1, 1)) / 2.0,
                        -c * (M(0, m - 1, 1) + M(0, m + 1, 1)) / 2.0,
                        M(6, m, 0),
                        M(7, m, 0),
                        (M(6, m - 1, 1) - M(6, m + 1, 1)) / 2.0,
                        -c * (M(6, m - 1, 1) + M(6, m + 1, 1)) / 2.0};
    for (int n = 0; n < 15; ++n) {
      if (n == 5) continue;
      ws.wnsum[WvintWorkspace::idx(ir, t, n)] = v[n];
    }
  }
}

// Sets the axis sums (weight k^2, the limits k/2 of J_{m-1}(kr)/r and J_{m+1}(kr)/r) from
// A(t, i), the integral of kernel entry i of type t times k^2.
template <class Integral>
void set_axis(WvintWorkspace& ws, Integral&& A) {
  for (int t = 0; t < NSRC; ++t) {
    const double c = SRCSIGN[t];
    const cplx P = (A(t, 2) + c * A(t, 4)) / 2.0, Q = (A(t, 2) - c * A(t, 4)) / 2.0;
    double p, q;
    axis_weights(SRCORDER[t], 1.0, p, q);
    ws.axsum0[t] = p * P - q * Q;
    ws.axsum1[t] = -c * (p * P + q * Q);
  }
}

}  // namespace

void asymptote_sums(const SpectralContext& ctx, const KernelAsymptote& a, int ir1, int ir2,
                    bool axis) {
  WvintWorkspace& ws = ctx.ws;
  // Transform of the asymptote of kernel entry i against k^e J_nu:
  // d L(nu, 2 + e) + c0 L(nu, 1 + e) + c1 L(nu, e) (the sums weigh every sample with k).
  // The c2 term as exp(-k z) (1 - exp(-k b))/k^2 (asymptote_c2_transforms).
  auto coef = [&](int term, int i) {
    return term == 0 ? a.d[i] : term == 1 ? a.c0[i] : term == 2 ? a.c1[i] : a.c2[i];
  };
  for (int ir = ir1; ir <= ir2; ++ir) {
    const double ta = ctx.geo.taper(ir, ctx.method);
    double L[5][4], G[5][2];
    asymptote_transforms(ctx.par.r[ir], a.z, ta, L);
    asymptote_c2_transforms(ctx.par.r[ir], a.z, a.b, ta, G);
    double T[4][5][2];
    for (int nu = 0; nu < 5; ++nu)
      for (int e = 0; e < 2; ++e) {
        T[0][nu][e] = L[nu][2 + e];
        T[1][nu][e] = L[nu][1 + e];
        T[2][nu][e] = L[nu][e];
        T[3][nu][e] = G[nu][e];
      }
    set_sums(ws, ir, T, coef);
  }
  if (axis) {
    const double ta = ctx.geo.taper(ir1, ctx.method);
    double L[5][4], G[5][2];
    asymptote_transforms(0.0, a.z, ta, L);
    asymptote_c2_transforms(0.0, a.z, a.b, ta, G);
    set_axis(
        ws,
        [&](int t, int i) {
          const int j = 8 * t + i;
          return a.d[j] * L[1][3] + a.c0[j] * L[1][2] + a.c1[j] * L[1][1] + a.c2[j] * G[1][1];
        });
  }
}

}  // namespace tirax
