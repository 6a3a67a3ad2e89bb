#include "kernels/kogmat.hpp"

#include <cmath>
#include <complex>
#include <optional>
#include <string>

#include "common/bytes.hpp"
#include "common/messages.hpp"
#include "kernels/cmatrix.hpp"

namespace tirax {

namespace {

constexpr double SQRT_TWO_THIRDS = 0.816496580927726;

inline void set_col(Mat6& e, int c, const cplx& u, const cplx& sg, const cplx& v, const cplx& ta,
                    const cplx& ph, const cplx& q) {
  cplx* col = e.data() + 6 * c;
  col[0] = u;
  col[1] = sg;
  col[2] = v;
  col[3] = ta;
  col[4] = ph;
  col[5] = q;
}

// Gravity-free columns 0..3 of the P-SV matrix (rows U, sigma, V, tau).
inline void psv_nograv_cols(Mat6& e, double k, double z, const cplx& la, const cplx& mu) {
  const cplx L = la + mu;
  const cplx r = L / mu;
  const double kz = k * z;
  const cplx two_kmu = 2.0 * k * mu;
  cplx* c = e.data();
  // column 0: exp(kz) mode; column 1: exp(-kz) mode
  c[0] = 1.0, c[1] = two_kmu, c[2] = 1.0, c[3] = two_kmu;
  c[6] = 1.0, c[7] = -two_kmu, c[8] = -1.0, c[9] = two_kmu;
  // columns 2, 3: z*exp(+-kz) modes
  c[12] = 1.0 + (1.0 - kz) * r;
  c[13] = 2.0 * k * (1.0 - kz) * L;
  c[14] = -(1.0 + kz * r);
  c[15] = -2.0 * k * k * z * L;
  c[18] = 1.0 + (1.0 + kz) * r;
  c[19] = -2.0 * k * (1.0 + kz) * L;
  c[20] = 1.0 - kz * r;
  c[21] = 2.0 * k * k * z * L;
}


// The conditioned basis of a divided layer (see LayerModes::conditioned). With p^ = p/q:
//   u^ = (k^2 L - mu q)/(M k^2), v^ = (k L gamma + c)/(M k^2), sigma^ = M gamma u^ - k la v^,
//   tau^ = mu (gamma v^ + k u^), Phi^ = phi0 e + cpot (e - 1), phi0 = -4piG rho mu gamma/(M k^2),
//   cpot = -4piG rho c k/(M k^2 q),
// and the divided difference D = (p^(ga, qa) - p^(gb, qb))/(ga - gb), using
// (qa - qb)/(ga - gb) = ga + gb:
//   D u^ = -mu (ga + gb)/(M k^2), D v^ = L/(M k),
//   D sigma^ = M (u^a + gb D u^) - k la D v^, D tau^ = mu (v^a + gb D v^ + k D u^).
inline void conditioned_modes(LayerModes& lm, const cplx& g1, const cplx& g2, const cplx& M,
                       const cplx& L, double c, double gp4) {
  const double k = lm.k, k2 = k * k;
  const cplx la = lm.la, mu = lm.mu;
  const cplx mk2 = M * k2;
  const cplx gam[4] = {g1, -g1, g2, -g2};
  const cplx q[4] = {lm.q1, lm.q1, lm.q2, lm.q2};
  for (int m = 0; m < 4; ++m) {
    const cplx u = (k2 * L - mu * q[m]) / mk2;
    const cplx v = (k * L * gam[m] + c) / mk2;
    auto& p = lm.p[m];
    p[0] = u;
    p[1] = M * gam[m] * u - k * la * v;
    p[2] = v;
    p[3] = mu * (gam[m] * v + k * u);
    lm.gam[m] = gam[m];
    lm.phi0[m] = -gp4 * mu * gam[m] / mk2;
    lm.cpot[m] = -gp4 * c * k / (mk2 * q[m]);
    lm.cden[m] = cdiv(-gp4 * c * k / mk2, lm.den[m]);
    p[4] = 0.0;  // the potential rows depend on z (kogmat)
    p[5] = 0.0;
  }
  auto divided = [&](int a, int b, std::array<cplx, 6>& d) {
    const cplx ga = gam[a], gb = gam[b];
    const cplx du = -mu * (ga + gb) / mk2;
    const cplx dv = L / (M * k);
    d[0] = k * du;
    d[1] = k * (M * (lm.p[a][0] + gb * du) - k * la * dv);
    d[2] = k * dv;
    d[3] = k * (mu * (lm.p[a][2] + gb * dv + k * du));
    d[4] = 0.0;
    d[5] = 0.0;
  };
  divided(0, 2, lm.dp13);  // (k/delta)(p1 - p3), delta = g1 - g2
  divided(3, 1, lm.dp42);  // (k/delta)(p4 - p2): ga - gb = -g2 + g1 = delta
  lm.conditioned = true;
}


// Potential rows (Phi, Q) of the four mechanical columns of a conditioned basis at depth z:
// mode m has Phi = phi0 e + cpot (e - 1) and Q = gamma phi0 e + cpot gamma (e - 1) + cden -
// 4piG rho u e, with e = exp(x), x = q z/den = +-(gamma - k) z, and e - 1 by its series where x is
// small; columns 2 and 3 are the divided differences (k/delta)(mode 1 - mode 3) and
// (k/delta)(mode 4 - mode 2).
inline void conditioned_potential(Mat6& e, const LayerModes& lm, double z) {
  const double gp4 = FOURPIG * lm.rho;
  const cplx q[4] = {lm.q1, lm.q1, lm.q2, lm.q2};
  cplx phi[4], qq[4];
  for (int m = 0; m < 4; ++m) {
    const cplx x = cdiv(q[m] * z, lm.den[m]);
    const cplx ex = cexp_lib(x);
    cplx em1;
    if (cmod(x) <= 0.01) {
      em1 = x * (1.0 + x / 2.0 * (1.0 + x / 3.0 * (1.0 + x / 4.0 * (1.0 + x / 5.0 *
                                                                       (1.0 + x / 6.0)))));
    } else {
      em1 = ex - 1.0;
    }
    phi[m] = lm.phi0[m] * ex + lm.cpot[m] * em1;
    qq[m] = lm.gam[m] * lm.phi0[m] * ex + lm.cpot[m] * lm.gam[m] * em1 + lm.cden[m] -
            gp4 * lm.p[m][0] * ex;
  }
  const cplx kd = cdiv(cplx(lm.k, 0.0), lm.delta_div);
  e[4] = phi[0];
  e[5] = qq[0];
  e[10] = phi[1];
  e[11] = qq[1];
  e[16] = kd * (phi[0] - phi[2]);
  e[17] = kd * (qq[0] - qq[2]);
  e[22] = kd * (phi[3] - phi[1]);
  e[23] = kd * (qq[3] - qq[1]);
}

}  // namespace

#ifdef TIRAX_AVX2_LANES
void modes_avx2(const double* s, double* p, double* den, const double* kd, double* dp13,
                double* dp42);  // modes_avx2.cpp
void mode_columns_avx2(const double* p, const double* dp13, const double* dp42, const double* f,
                       bool divided, double* e);  // modes_avx2.cpp
#endif

void kogmodes(LayerModes& lm, double k, cplx la, cplx mu, double rho, double gfactor,
              bool nogravity, bool conditioned, BuoyancyConst* held, LaneSet lanes) {
  lm.k = k;
  lm.lanes = lanes;
  lm.la = la;
  lm.mu = mu;
  lm.rho = rho;
  lm.nogravity = nogravity;
  lm.divided = false;
  lm.conditioned = false;
  if (nogravity) return;
  const double gp4 = FOURPIG * rho;  // 4 pi G rho
  const double g = G0 * gfactor;
  const double rg = rho * g;
  const double k2 = k * k;
  // q = gamma^2 - k^2 solves q^2 - 2X q + (2/3) k^2 X = 0
  std::optional<BuoyancyConst> local;  // formed only without a held one
  BuoyancyConst& b = held ? *held : local.emplace();
  if (!b.valid || !same_bits(b.la, la) || !same_bits(b.mu, mu) || !same_bits(b.rho, rho) ||
      !same_bits(b.gfactor, gfactor)) {
    b.M = la + 2.0 * mu;
    b.L = la + mu;
    const cplx kappa = la + (2.0 / 3.0) * mu;
    const cplx X = rg * rg / (2.0 * kappa * b.M);
    b.s = std::sqrt(X);
    b.la = la;
    b.mu = mu;
    b.rho = rho;
    b.gfactor = gfactor;
    b.valid = true;
  }
  const cplx M = b.M, L = b.L, s = b.s;
  const cplx t = std::sqrt((s + k * SQRT_TWO_THIRDS) * (s - k * SQRT_TWO_THIRDS));
  const cplx q1 = s * (s + t);
  const cplx q2 = s * (s - t);
  const cplx g1 = std::sqrt(k2 + q1);
  const cplx g2 = std::sqrt(k2 + q2);
  lm.q1 = q1;
  lm.q2 = q2;
  const double c = rg * k;
  const cplx mk2 = M * k2;
  const CDivisor mk2_div(mk2);
  // gamma1 and gamma2 lie close together: columns 2 and 3 become divided differences.
  const bool divided = !(cmod(s) >= k);
  cplx kd;  // k/delta where divided
  if (divided) {
    lm.divided = true;
    lm.delta = (q1 - q2) / (g1 + g2);  // gamma1 - gamma2 without cancellation
    lm.delta_div = CDivisor(lm.delta);
    kd = cdiv(cplx(k, 0.0), lm.delta_div);
  }
#ifdef TIRAX_AVX2_LANES
  if (uses_avx2(lanes)) {
    // The four modes side by side (modes_avx2.cpp), the same operations as below.
    const double in[23] = {k,        k2,      c,       gp4,     M.real(),  M.imag(),
                           L.real(), L.imag(), la.real(), la.imag(), mu.real(), mu.imag(),
                           g1.real(), g1.imag(), g2.real(), g2.imag(), q1.real(), q1.imag(),
                           q2.real(), q2.imag(), mk2_div.im_larger ? 1.0 : 0.0, mk2_div.ratio,
                           mk2_div.denom};
    double den[12];
    modes_avx2(in, reinterpret_cast<double*>(lm.p.data()), den,
               divided ? reinterpret_cast<const double*>(&kd) : nullptr,
               reinterpret_cast<double*>(lm.dp13.data()),
               reinterpret_cast<double*>(lm.dp42.data()));
    for (int m = 0; m < 4; ++m) {
      lm.den[m].im_larger = den[3 * m] != 0.0;
      lm.den[m].ratio = den[3 * m + 1];
      lm.den[m].denom = den[3 * m + 2];
    }
  } else
#endif
  {
    // exp(+-(gamma - k) z) = exp(q z/den) without forming gamma - k
    lm.den = {CDivisor(k + g1), CDivisor(-g1 - k), CDivisor(k + g2), CDivisor(-g2 - k)};
    // mode vector p(gamma, q) in the order U, sigma, V, tau, Phi, Q
    auto mode = [&](const cplx& gam, const cplx& q, std::array<cplx, 6>& p) {
      const cplx u = cdiv(q * (k2 * L - mu * q), mk2_div);
      const cplx v = cdiv(q * (k * L * gam + c), mk2_div);
      p[0] = u;
      p[1] = M * gam * u - k * la * v;
      p[2] = v;
      p[3] = mu * (gam * v + k * u);
      p[4] = cdiv(-gp4 * (mu * gam * q + c * k), mk2_div);
      p[5] = gam * p[4] - gp4 * u;
    };
    mode(g1, q1, lm.p[0]);
    mode(-g1, q1, lm.p[1]);
    mode(g2, q2, lm.p[2]);
    mode(-g2, q2, lm.p[3]);
    if (divided) {
      for (int r = 0; r < 6; ++r) {
        lm.dp13[r] = kd * (lm.p[0][r] - lm.p[2][r]);
        lm.dp42[r] = kd * (lm.p[3][r] - lm.p[1][r]);
      }
    }
  }
  if (divided && conditioned) conditioned_modes(lm, g1, g2, M, L, c, gp4);
}

namespace {

// Columns 0..3 of E from the mode vectors and the depth factors f: without divided differences
// column m is p[m] f[m] (f = e1..e4); with them (f = e1, e2, e3, D3, D4) columns 0 and 1 are
// p[0] e1 and p[1] e2, column 2 is dp13 e3 + p[0] D3 and column 3 is dp42 e2 + p[3] D4. With
// lm.lanes = LaneSet::avx2 or avx512 two entries per register (modes_avx2.cpp): the same
// products.
void mode_columns(Mat6& e, const LayerModes& lm, const cplx* f) {
#ifdef TIRAX_AVX2_LANES
  if (uses_avx2(lm.lanes)) {
    mode_columns_avx2(reinterpret_cast<const double*>(lm.p.data()),
                      reinterpret_cast<const double*>(lm.dp13.data()),
                      reinterpret_cast<const double*>(lm.dp42.data()),
                      reinterpret_cast<const double*>(f), lm.divided,
                      reinterpret_cast<double*>(e.data()));
    return;
  }
#endif
  const auto& p = lm.p;
  for (int r = 0; r < 6; ++r) {
    e[r] = p[0][r] * f[0];
    e[6 + r] = p[1][r] * f[1];
  }
  if (!lm.divided) {
    for (int r = 0; r < 6; ++r) {
      e[12 + r] = p[2][r] * f[2];
      e[18 + r] = p[3][r] * f[3];
    }
  } else {
    for (int r = 0; r < 6; ++r) {
      e[12 + r] = lm.dp13[r] * f[2] + p[0][r] * f[3];
      e[18 + r] = lm.dp42[r] * f[1] + p[3][r] * f[4];
    }
  }
}

}  // namespace

void kogmat(Mat6& e, const LayerModes& lm, double z) {
  const double k = lm.k;
  const double gp4 = FOURPIG * lm.rho;  // 4 pi G rho
  if (lm.nogravity) {
    const cplx la = lm.la, mu = lm.mu;
    psv_nograv_cols(e, k, z, la, mu);
    const cplx L = la + mu;
    const cplx r = L / mu;
    const double kz = k * z;
    e[4] = 0.0, e[5] = -gp4;
    e[10] = 0.0, e[11] = -gp4;
    e[16] = gp4 * z;
    e[17] = gp4 * (kz - (1.0 - kz) * r);
    e[22] = gp4 * z;
    e[23] = -gp4 * (kz + (1.0 + kz) * r);
  } else {
    const cplx e1 = cexp_lib(cdiv(lm.q1 * z, lm.den[0]));
    const cplx e2 = cexp_lib(cdiv(lm.q1 * z, lm.den[1]));
    const cplx e3 = cexp_lib(cdiv(lm.q2 * z, lm.den[2]));
    if (!lm.divided) {
      const cplx e4 = cexp_lib(cdiv(lm.q2 * z, lm.den[3]));
      const cplx f[4] = {e1, e2, e3, e4};
      mode_columns(e, lm, f);
    } else {
      // column 2 = (k/delta) (p1 e1 - p3 e3) = (k/delta)(p1 - p3) e3 + p1 D3 and column 3 =
      // (k/delta) (p4 e4 - p2 e2) = (k/delta)(p4 - p2) e2 + p4 D4, D3 = k (e1 - e3)/delta and
      // D4 = k (e4 - e2)/delta
      const cplx delta = lm.delta;
      const cplx x = delta * z;
      cplx d3, d4;
      if (cmod(x) <= 0.01) {
        // phi(x) = (exp(x) - 1)/x
        const cplx phi =
            1.0 + x / 2.0 *
                      (1.0 + x / 3.0 *
                                 (1.0 + x / 4.0 *
                                            (1.0 + x / 5.0 *
                                                       (1.0 + x / 6.0 *
                                                                  (1.0 + x / 7.0 *
                                                                             (1.0 + x / 8.0))))));
        d3 = k * z * e3 * phi;
        d4 = k * z * e2 * phi;
      } else {
        const cplx e4 = cexp_lib(cdiv(lm.q2 * z, lm.den[3]));
        d3 = cdiv(k * (e1 - e3), lm.delta_div);
        d4 = cdiv(k * (e4 - e2), lm.delta_div);
      }
      const cplx f[5] = {e1, e2, e3, d3, d4};
      mode_columns(e, lm, f);
      if (lm.conditioned) conditioned_potential(e, lm, z);
    }
  }
  // potential modes exp(+-kz)
  set_col(e, 4, 0.0, 0.0, 0.0, 0.0, 1.0, k);
  set_col(e, 5, 0.0, 0.0, 0.0, 0.0, 1.0, -k);
}

void kogmativ(Mat6& ei, const LayerModes& lm, double z, Diagnostics& diag, const Mat6* e_z) {
  if (lm.nogravity) {
    const double k = lm.k;
    const cplx la = lm.la, mu = lm.mu;
    const double gp4 = FOURPIG * lm.rho;
    const cplx M = la + 2.0 * mu;
    const cplx L = la + mu;
    const double kz = k * z;
    const cplx m2 = 2.0 * M;
    const cplx m4k = 4.0 * k * M;
    const cplx m4kmu = m4k * mu;
    const cplx kzL = kz * L;
    const cplx m2k = 2.0 * k * M;
    const cplx m4k2 = 4.0 * k * k * M;
    // every entry divides by one of five denominators: each is prepared once
    const CDivisor by_m2(m2), by_m4k(m4k), by_m4kmu(m4kmu), by_m2k(m2k), by_m4k2(m4k2);
    auto E = [&ei](int r, int c) -> cplx& { return ei[6 * c + r]; };
    auto re = [](double x) { return cplx(x, 0.0); };  // a real numerator, as x/z evaluates it
    E(0, 0) = cdiv(kzL, by_m2);
    E(0, 1) = cdiv(mu + kzL, by_m4kmu);
    E(0, 2) = cdiv((1.0 - kz) * L, by_m2);
    E(0, 3) = cdiv(M - kzL, by_m4kmu);
    E(1, 0) = cdiv(-kzL, by_m2);
    E(1, 1) = cdiv(kzL - mu, by_m4kmu);
    E(1, 2) = cdiv(-(1.0 + kz) * L, by_m2);
    E(1, 3) = cdiv(M + kzL, by_m4kmu);
    E(2, 0) = cdiv(mu, by_m2);
    E(2, 1) = cdiv(re(1.0), by_m4k);
    E(2, 2) = cdiv(-mu, by_m2);
    E(2, 3) = cdiv(re(-1.0), by_m4k);
    E(3, 0) = cdiv(mu, by_m2);
    E(3, 1) = cdiv(re(-1.0), by_m4k);
    E(3, 2) = cdiv(mu, by_m2);
    E(3, 3) = cdiv(re(-1.0), by_m4k);
    for (int r = 0; r < 4; ++r) E(r, 4) = E(r, 5) = 0.0;
    E(4, 0) = cdiv(gp4 * (L - kz * mu), by_m2k);
    E(4, 1) = cdiv(re(-gp4 * z), by_m4k);
    E(4, 2) = cdiv(gp4 * z * mu, by_m2);
    E(4, 3) = cdiv(re(gp4 * (1.0 + kz)), by_m4k2);
    E(4, 4) = 0.5;
    E(4, 5) = 1.0 / (2.0 * k);
    E(5, 0) = cdiv(-gp4 * (L + kz * mu), by_m2k);
    E(5, 1) = cdiv(re(gp4 * z), by_m4k);
    E(5, 2) = cdiv(-gp4 * z * mu, by_m2);
    E(5, 3) = cdiv(re(-gp4 * (1.0 - kz)), by_m4k2);
    E(5, 4) = 0.5;
    E(5, 5) = -1.0 / (2.0 * k);
    return;
  }
  Mat6 a;
  if (e_z)
    a = *e_z;
  else
    kogmat(a, lm, z);
  ei.fill(cplx(0.0, 0.0));
  for (int i = 0; i < 6; ++i) ei[7 * i] = 1.0;
  int flag = 0;
  cdgemp(a.data(), ei.data(), 6, 6, 0.0, flag);
  if (flag == 0) {
    diag.warning(std::string(" ") + msg::WARN_KOGMATIV);
    // the propagation goes on with the identity
    ei.fill(cplx(0.0, 0.0));
    for (int i = 0; i < 6; ++i) ei[7 * i] = 1.0;
  }
}

void kogmat(Mat6& e, double k, double z, cplx la, cplx mu, double rho, double gfactor,
            bool nogravity) {
  LayerModes lm;
  kogmodes(lm, k, la, mu, rho, gfactor, nogravity);
  kogmat(e, lm, z);
}

void kogmativ(Mat6& ei, double k, double z, cplx la, cplx mu, double rho, double gfactor,
              bool nogravity, Diagnostics& diag) {
  LayerModes lm;
  kogmodes(lm, k, la, mu, rho, gfactor, nogravity);
  kogmativ(ei, lm, z, diag);
}

void kogmatref(Mat6& e, double k, double z, cplx la, cplx mu) {
  psv_nograv_cols(e, k, z, la, mu);
  for (int c = 0; c < 4; ++c) e[6 * c + 4] = e[6 * c + 5] = 0.0;
  const cplx kmu = k * mu;
  set_col(e, 4, 0.0, 0.0, 0.0, 0.0, 1.0, kmu);
  set_col(e, 5, 0.0, 0.0, 0.0, 0.0, 1.0, -kmu);
}

void kogmativref(Mat6& ei, double k, double z, cplx la, cplx mu) {
  Diagnostics unused;  // the closed form cannot fail
  kogmativ(ei, k, z, la, mu, 0.0, 0.0, true, unused);
  kogmativref_potential(ei, k, mu);
}

void kogmativref_potential(Mat6& ei, double k, cplx mu) {
  for (int c = 0; c < 6; ++c) ei[6 * c + 4] = ei[6 * c + 5] = 0.0;
  for (int r = 0; r < 4; ++r) ei[6 * 4 + r] = ei[6 * 5 + r] = 0.0;
  const cplx kmu2 = 2.0 * k * mu;
  ei[6 * 4 + 4] = 0.5;
  ei[6 * 5 + 4] = 1.0 / kmu2;
  ei[6 * 4 + 5] = 0.5;
  ei[6 * 5 + 5] = -1.0 / kmu2;
}

}  // namespace tirax
