#include "spectra/time_transform.hpp"

#include <algorithm>
#include <cmath>

#include "spectra/cfft.hpp"
#include "spectra/frequencies.hpp"

namespace tirax {

namespace {

// Third-order causal low-pass 1 / (1 + s/(2 pi F))^3 evaluated at s_j = sigma + i 2 pi j df.
// The corner F starts at 20 fc and shrinks by 0.75 until the filtered amplitude at the highest
// frequency sample is at most 5 % of the largest filtered amplitude. sigma/(2 pi F) is df/F
// with the default sigma = 2 pi df (the FFT transform), and taken from ts.sigma by the exact
// integration (`exact`).
void antialias_filter(cplx* w, const TransformSetup& ts, bool exact) {
  const int nf = ts.nf;
  double F = ts.fc / 0.05;
  double x = 0;
  for (;;) {
    x = exact ? 1.0 + ts.sigma / (TWO_PI_15_DIGITS * F) : 1.0 + ts.df / F;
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

// The postseismic spectrum w[0..nf-1] of a packed series (the coseismic response in slot -1
// removed from every sample), low-pass filtered when the spectrum was cut at NFMAX (`exact`:
// for the exact integration). Returns the coseismic response.
cplx postseismic_spectrum(const cplx* ser, const TransformSetup& ts, bool exact, cplx* w) {
  const cplx cos0 = series_slot(ser, -1);
  for (int j = 0; j < ts.nf; ++j) w[j] = series_slot(ser, j + 1) - cos0;
  if (ts.filter) antialias_filter(w, ts, exact);
  return cos0;
}

}  // namespace

void transform_series(cplx* ser, const TransformSetup& ts, TransformWork& work) {
  const int nf = ts.nf;
  const int L = 2 * nf;
  const int mz = (ts.nt + 1) / 2;
  const double df = ts.df;
  const double sigma = DEFAULT_METHOD.damping_sigma(df);
  const double dtp = 1.0 / (2.0 * nf * df);  // transform time step dt'
  const double weight = df * dtp;            // df * dt' = 1 / (2 nf)
  cplx* w = work.w.data();
  double* p = work.p.data();
  double* s = work.s.data();

  // 1. Postseismic spectrum: the coseismic response removed; 2. the anti-alias filter when the
  // spectrum was cut at NFMAX.
  const cplx cos0 = postseismic_spectrum(ser, ts, false, w);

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
  for (int k = 1; k <= mz; ++k) series_slot(ser, k) = cplx(s[2 * k - 1], s[2 * k]);
}

void set_exact_times(const TransformSetup& ts, TransformWork& work) {
  const int mz = (ts.nt + 1) / 2;
  const double sigma = ts.sigma;
  const double omega1 = TWO_PI_15_DIGITS * ts.df;  // the frequency step of the spectra, in rad/s
  for (int n = 1; n <= 2 * mz - 1; ++n) {
    const double t = n * ts.dt;
    work.rot[n] = std::polar(1.0, omega1 * t);
    work.damp[n] = std::exp(sigma * t);
  }
}

// With s_j = sigma + i w_j and W_{-j} = conj(W_j), the inverse transform of the nf spectral
// samples is h(t) = df sum_{j=-(nf-1)}^{nf-1} W_j exp(s_j t), and its running integral
//   P(t) = df sum_j W_j (exp(s_j t) - 1) / s_j
//        = df (exp(sigma t) Re[G_0 + 2 sum_{j>=1} G_j exp(i w_j t)] - Re[G_0 + 2 sum_{j>=1} G_j])
// with G_j = W_j / s_j: the inverse transform of (H(s) - H_el)/s, the postseismic step
// response, with its value at t = 0 held at exactly 0. The sum is evaluated by Horner's rule in
// exp(i w_1 t) at each output time.
//
// The samples end at the cut-off, where a relaxation spectrum still falls off as W ~ A/s
// (A = h(0+), the initial creep rate), so G ~ A/s^2: the truncated tail would leave an error of
// some 1e-2 of the series at early times and, amplified by exp(sigma t), at the end of the
// window. The term A/s^2 is therefore taken out of every sample and added back in closed form
// over all frequencies: df sum_{all j} (exp(s_j t) - 1) / s_j^2 is the periodic repetition of
// t exp(-sigma t) with the period T = 2 pi / w_1 (Poisson's sum formula), that is
// df T t / (1 - exp(-sigma T)). A is read from the highest sample,
// A = Re(s W) there. Not with the anti-alias filter, which already removes that tail.
void transform_series_exact(cplx* ser, const TransformSetup& ts, TransformWork& work) {
  const int nf = ts.nf;
  const int mz = (ts.nt + 1) / 2;
  const double df = ts.df;
  const double sigma = ts.sigma;
  const double period_df = TWO_PI_DOUBLE / TWO_PI_15_DIGITS;  // df T, T = 2 pi / w_1
  const double tail_slope = period_df / (1.0 - std::exp(-sigma * period_df / df));
  cplx* w = work.w.data();
  cplx* g = work.g.data();
  double* s = work.s.data();

  const cplx cos0 = postseismic_spectrum(ser, ts, true, w);
  const cplx s_last = sample_frequency(sigma, df, nf - 1);
  const double a = ts.filter ? 0.0 : (s_last * w[nf - 1]).real();
  cplx sum0(0.0, 0.0);
  for (int j = 0; j < nf; ++j) {
    const cplx sj = sample_frequency(sigma, df, j);
    g[j] = w[j] / sj - a / (sj * sj);
    sum0 += j == 0 ? g[j] : 2.0 * g[j];
  }
  s[1] = cos0.real();
  for (int n = 1; n <= 2 * mz - 1; ++n) {
    const cplx z = work.rot[n];
    cplx acc = g[nf - 1];
    for (int j = nf - 2; j >= 0; --j) acc = acc * z + g[j];
    const double q = 2.0 * acc.real() - g[0].real();
    s[n + 1] = df * (work.damp[n] * q - sum0.real()) + a * tail_slope * (n * ts.dt);
  }
  for (int k = 1; k <= mz; ++k) series_slot(ser, k) = cplx(s[2 * k - 1], s[2 * k]);
}

void time_transform(GreenBuffer& grn, int ir1, int ir2, const TransformSetup& ts,
                    const Method& method, TransformWork& work) {
  const int mz = (ts.nt + 1) / 2;
  if (method.exact_transform) set_exact_times(ts, work);
  for (int t = 0; t < NSRC; ++t) {
    for (int c = 0; c < NCOMP; ++c) {
      if (!compsel(t, c)) continue;
      for (int ir = ir1; ir <= ir2; ++ir) {
        if (method.exact_transform) {
          transform_series_exact(grn.series(ir, c, t), ts, work);
        } else {
          transform_series(grn.series(ir, c, t), ts, work);
        }
      }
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
