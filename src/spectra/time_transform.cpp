#include "spectra/time_transform.hpp"

#include <algorithm>
#include <cmath>

#include "spectra/cfft.hpp"

namespace tirax {

namespace {

// Third-order causal low-pass 1 / (1 + s/(2 pi F))^3 evaluated at s_j = sigma + i 2 pi j df.
// The corner F starts at 20 fc and shrinks by 0.75 until the filtered amplitude at the highest
// frequency sample is at most 5 % of the largest filtered amplitude.
void antialias_filter(cplx* w, const TransformSetup& ts) {
  const int nf = ts.nf;
  double F = ts.fc / 0.05;
  double x = 0;
  for (;;) {
    x = 1.0 + ts.df / F;
    double amax = 0, alast = 0;
    for (int j = 0; j < nf; ++j) {
      const double y = static_cast<double>(j) * ts.df / F;
      const double r = std::abs(cplx(x, y));
      const double a = std::abs(w[j]) / (r * r * r);
      if (a > amax) amax = a;
      alast = a;
    }
    // Accept also when the comparison is undefined (NaN spectra).
    if (!(alast > 0.05 * amax)) break;
    F = 0.75 * F;
  }
  for (int j = 0; j < nf; ++j) {
    const cplx z(x, static_cast<double>(j) * ts.df / F);
    w[j] = w[j] * (cplx(1.0, 0.0) / (z * z * z));
  }
}

}  // namespace

void transform_series(cplx* ser, const TransformSetup& ts, TransformWork& work) {
  const int nf = ts.nf;
  const int L = 2 * nf;
  const int mz = (ts.nt + 1) / 2;
  const double df = ts.df;
  const double sigma = PI2_15 * df;
  const double dtp = 1.0 / (2.0 * nf * df);  // transform time step dt'
  const double weight = df * dtp;            // df * dt' = 1 / (2 nf)
  cplx* w = work.w.data();
  double* p = work.p.data();
  double* s = work.s.data();

  // 1. Postseismic spectrum: the coseismic response removed.
  const cplx cos0 = ser[0];
  for (int j = 0; j < nf; ++j) w[j] = ser[j + 2] - cos0;

  // 2. Anti-alias filter when the spectrum was cut at NFMAX.
  if (ts.filter) antialias_filter(w, ts);

  // 3. Hermitian completion: the time function is real.
  w[nf] = cplx(0.0, 0.0);
  for (int j = 1; j < nf; ++j) w[L - j] = std::conj(w[j]);

  // 4. Inverse transform (no scaling): out(k) ~ g(k dt') exp(-sigma k dt') / df.
  cfft(w, L, +1);

  // 5. Running time integral with the damping removed. The damping factor is that of time
  // (k+1) dt' while the transform value is that of time k dt'; this scales every postseismic
  // value by exp(sigma dt') = exp(pi/nf), a convention the stored tables rely on.
  p[0] = 0.0;
  for (int k = 0; k <= L - 2; ++k) {
    p[k + 1] = p[k] + std::exp(sigma * (k + 1) * dtp) * weight * w[k].real();
  }

  // 6. Linear resampling to the output times n*dt and 7. packing, two samples per slot.
  s[1] = cos0.real();
  for (int n = 1; n <= 2 * mz - 1; ++n) {
    const double x = n * ts.dt / dtp;
    const int i0 = static_cast<int>(x);
    const double wt = x - i0;
    s[n + 1] = (1.0 - wt) * p[std::min(i0, L - 1)] + wt * p[std::min(i0 + 1, L - 1)];
  }
  for (int k = 1; k <= mz; ++k) ser[k + 1] = cplx(s[2 * k - 1], s[2 * k]);
}

void time_transform(GreenBuffer& grn, int ir1, int ir2, const TransformSetup& ts,
                    TransformWork& work) {
  const int mz = (ts.nt + 1) / 2;
  for (int t = 0; t < NSRC; ++t) {
    for (int c = 0; c < NCOMP; ++c) {
      if (!compsel(t, c)) continue;
      for (int ir = ir1; ir <= ir2; ++ir) transform_series(grn.series(ir, c, t), ts, work);
    }
    // Free-air term of the gravity change, on every packed sample (coseismic included).
    for (int ir = ir1; ir <= ir2; ++ir) {
      for (int k = 1; k <= mz; ++k) {
        cplx& gr = grn.at(k, ir, GR, t);
        const cplx uz = grn.at(k, ir, UZ, t);
        gr = cplx(gr.real() + FREE_AIR * uz.real(), gr.imag() + FREE_AIR * uz.imag());
      }
    }
  }
}

}  // namespace tirax
