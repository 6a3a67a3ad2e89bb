#include "model/rheology.hpp"

namespace tirax {

namespace {

// Plain complex quotient: numerator times the conjugate of the denominator over its squared
// modulus (no range reduction; the moduli are far from overflow).
cplx cdiv(const cplx& num, const cplx& den) {
  const double d = den.real() * den.real() + den.imag() * den.imag();
  const cplx n = num * std::conj(den);
  return cplx(n.real() / d, n.imag() / d);
}

constexpr double RESIDUAL = 1.0e-6;  // residual rigidity of a relaxed Maxwell body, times mu
constexpr double TWO_THIRDS = 2.0 / 3.0;

}  // namespace

void complex_moduli(const LayerModel& model, cplx s, RunMode mode, Moduli& mod) {
  for (int l = 0; l < model.nlay; ++l) {
    const double mu = model.mu[l], la = model.la[l];
    const double etk = model.etk[l], etm = model.etm[l], alpha = model.alpha[l];
    cplx muc;
    if (model.elastic[l] || mode == RunMode::coseismic) {
      mod.mu_c[l] = cplx(mu, 0.0);
      mod.la_c[l] = cplx(la, 0.0);
      continue;
    }
    if (mu == 0.0) {
      // A fluid line of the profile has no shear strength at any frequency (the formulas
      // below would divide zero by zero at s = 0).
      muc = cplx(0.0, 0.0);
    } else if (etk <= 0.0 || alpha >= 1.0) {
      // Maxwell body: spring and dashpot in series, plus a residual rigidity mu*1e-6 so that
      // the fully relaxed layer keeps a (tiny) shear strength.
      const double mup = mu - mu * RESIDUAL;
      muc = mu * RESIDUAL + cdiv(mup * etm * s, etm * s + mup);
    } else {
      // Kelvin element: spring mu_k = alpha*mu/(1 - alpha) parallel to the dashpot etk.
      const double muk = alpha * mu / (1.0 - alpha);
      const cplx r = muk + etk * s;
      if (etm <= 0.0) {
        // Standard linear solid: elastic spring in series with the Kelvin element.
        muc = cdiv(mu * r, mu + r);
      } else {
        // Burgers body: inverse of the compliance 1/mu + 1/(etm*s) + 1/R, plus the residual.
        const cplx p = mu * etm * s;
        const cplx q = mu + etm * s;
        muc = mu * RESIDUAL + cdiv(r * p, p + r * q);
      }
    }
    mod.mu_c[l] = muc;
    // The bulk modulus stays elastic.
    mod.la_c[l] = la + TWO_THIRDS * mu - TWO_THIRDS * muc;
  }
}

}  // namespace tirax
