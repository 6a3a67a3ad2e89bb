#pragma once
// The frequency-loop driver and the upper cut-off search, written against an abstract response
// evaluator so that the step refinement, the search and the synthesis can be exercised with
// synthetic responses. The program instantiates them with the wavenumber integration
// (spectra/tixspec.cpp); the arithmetic is the same for any evaluator.
//
// An evaluator (concept ResponseEvaluator) is callable as eval(const ResponseRequest& q) and
// must fill slot q.slot of the buffer for all components, source types and distances
// q.ir1..q.ir2, leaving every other slot untouched.
//
// Responses that do not depend on each other (the first probes of the cut-off search and the
// frequency samples) are requested through evaluate_independent; an evaluator that can run
// them concurrently provides `independent` (see there). The values are the same either way:
// each response is computed by the same operations into its own slot.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/diagnostics.hpp"
#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"
#include "common/state.hpp"
#include "spectra/frequencies.hpp"
#include "spectra/time_transform.hpp"

namespace tirax {

// What the spectral driver reads (distances, per-distance weights, depth of the half-space top)
// and writes (the buffer, the console and the warning counter).
struct SpectraView {
  const double* r;           // distances [m], index 0..nr-1, increasing
  const DepthGeometry& geo;  // zrec, zs, rsmooth, rweight
  double hbot;               // top of the half-space in the sublayer stack [m]
  GreenBuffer& grn;
  Diagnostics& diag;
  // The computing method: the damping, the low-frequency step refinement and the time
  // transform follow it.
  const Method& method;
};

// One response asked of the evaluator: the wavenumber integration of every component and
// source type at the complex frequency s, for the distances ir1..ir2, into one slot.
struct ResponseRequest {
  RunMode mode = RunMode::transient;
  int slot = 0;     // buffer slot written
  int ir1 = 0;      // first and last distance index (0-based, inclusive)
  int ir2 = 0;
  cplx s;           // complex frequency [1/s]
  int nk = 0;       // wavenumber samples up to the largest wavenumber that matters
  int nmax = 0;     // sample limit of the integration
  double dk = 0.0;  // wavenumber step [1/m]
  double accuracy = 0.0;  // relative accuracy of the integration
};

template <class E>
concept ResponseEvaluator = requires(E& e, const ResponseRequest& q) { e(q); };

// Numerical constants of the driver.
inline constexpr double PI_10 = 0.31415926535897953;  // initial and minimum wavenumber step scale
inline constexpr int NKMAX = 100000;                   // wavenumber sample limit of tixwvint
// The step refinement halves dk only while the integration with the halved step can still
// make its convergence tests at nk, 2 nk, 4 nk and 8 nk samples within NKMAX: beyond that the
// sums would be cut below the wavenumbers that matter, before any test, and stored as if final.
inline constexpr long NK_TESTS_WITHIN_LIMIT = 8;
// Round-off level of a reduced field, relative to the field that was subtracted from it (the
// elastic homogeneous half-space): the reduced kernels are differences of numbers of the size
// of the reference kernels, so where the layered and the reference models agree (a receiver
// layer that reaches the source, an interface between equal media) the reduced field is rounding
// noise of order 1e-17 .. 1e-14 of the subtracted one, while genuine reduced fields of ordinary
// models lie above 1e-4 of it. Two consecutive estimates both below this level have converged:
// halving dk cannot bring rounding noise into agreement.
inline constexpr double ROUNDOFF_LEVEL = 1e-10;
inline constexpr double CUTOFF_THRESHOLD = 0.05;      // relative spectral level of the cut-off
inline constexpr int CUTOFF_MIN_PROBE = 64;           // smallest number of frequencies

// Component groups of the convergence and cut-off norms: displacements {Uz, Ur, Ut},
// stresses {Szz .. Stz}, tilts and rotation {Tr, Tt, Rot}, geoid {Gd}, gravity {Gr}.
inline constexpr int NGROUP = 5;
inline constexpr std::array<int, NCOMP> COMPGROUP = {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 4};
inline constexpr std::array<int, NGROUP + 1> GROUPSTART = {0, 3, 9, 12, 13, 14};

// Evaluates the n independent responses f(i, e), i = 0..n-1; f calls the evaluator e once for
// response i, which writes one slot that no other response of the set reads or writes. An
// evaluator with a member independent(n, f) may run them concurrently, each with an evaluator
// of its own; it must leave console lines and warnings in the order i = 0..n-1 and, when
// responses fail, end with the failure of the smallest i after the console lines of the
// responses before it, as if they had run one after another. Otherwise they run in order.
template <class Eval, class F>
void evaluate_independent(Eval& eval, int n, F&& f) {
  if constexpr (requires { eval.independent(n, f); }) {
    eval.independent(n, f);
  } else {
    for (int i = 0; i < n; ++i) f(i, eval);
  }
}

// Last slot a sub-profile uses before the cut-off search has chosen nf: the packed series and
// the smallest number of frequencies the search can give (at least 64 and nt/2), which also
// covers the slots of the probes up to that point.
inline int first_slots_needed(int nt) {
  if (nt <= 2) return 1;
  int nfmin = CUTOFF_MIN_PROBE;
  while (nfmin < nt / 2) nfmin *= 2;
  return std::max(nfmin, (nt + 1) / 2);
}

// Weighted norms per (group g, source type t), layout [t][g]:
//   norm = sum over ir of rweight(ir) * sum over c in g of |slot a - slot b|
// (b = NO_SLOT: |slot a| alone). Every component takes part, selected or not.
inline constexpr int NO_SLOT = -2;
using GroupNorms = std::array<std::array<double, NGROUP>, NSRC>;

inline void group_norms(const GreenBuffer& grn, const DepthGeometry& geo, int ir1, int ir2,
                        int slot_a, int slot_b, GroupNorms& norm) {
  for (int t = 0; t < NSRC; ++t) {
    norm[t].fill(0.0);
    for (int ir = ir1; ir <= ir2; ++ir) {
      for (int g = 0; g < NGROUP; ++g) {
        double sum = 0;
        for (int c = GROUPSTART[g]; c < GROUPSTART[g + 1]; ++c) {
          const cplx a = grn.at(slot_a, ir, c, t);
          sum += slot_b == NO_SLOT ? std::abs(a) : std::abs(a - grn.at(slot_b, ir, c, t));
        }
        norm[t][g] += geo.rweight[ir] * sum;
      }
    }
  }
}

inline void set_slot(GreenBuffer& grn, int slot, int ir1, int ir2, cplx value) {
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      for (int ir = ir1; ir <= ir2; ++ir) grn.at(slot, ir, c, t) = value;
}

inline void copy_slot(GreenBuffer& grn, int from, int to, int ir1, int ir2) {
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      for (int ir = ir1; ir <= ir2; ++ir) grn.at(to, ir, c, t) = grn.at(from, ir, c, t);
}

// Wavenumber step settled by halving until two consecutive estimates (slot 1 against slot 0)
// agree to `accuracy` in every weighted group norm, or both lie at the round-off level
// `roundoff` of that pair (pass zeros where no such level is known). Starts from slot 0 = 0, so
// at least two evaluations are made unless the response vanishes or is rounding noise. Halving
// stops with the accuracy warning at dkmin, and before a step whose integration could not reach
// its convergence tests within the sample limit. Returns the final step; nk is set to the number
// of wavenumber samples of that step.
inline constexpr int NK_CLAMP = 1 << 29;

inline int samples_to_kmax(double kmax, double dk) {
  // kmax/dk grows as 1/accuracy; with an extreme accuracy it can exceed the int range. A
  // test interval beyond the sample limit NKMAX never comes, so the clamp changes nothing
  // in practice but keeps the conversion defined.
  return static_cast<int>(std::min(kmax / dk, static_cast<double>(NK_CLAMP)));
}

//
// With `change` set (Method::refine_on_change, RunMode::transient) every estimate is the
// change of the response at s against the coseismic response at the same step (evaluated into
// slot 2), so that the step is settled on the postseismic part itself: a relaxation of a few
// per cent of the coseismic field needs a step that much finer than the total does.
template <ResponseEvaluator Eval>
double refine_step(SpectraView& v, Eval& eval, RunMode mode, cplx s, int ir1, int ir2, double dk,
                   double dkmin, double kmax, double accuracy, const GroupNorms& roundoff,
                   int& nk, bool change = false) {
  GreenBuffer& grn = v.grn;
  if (change) grn.ensure_slots(2);  // the coseismic response at each step goes to slot 2
  set_slot(grn, 0, ir1, ir2, cplx(0.0, 0.0));
  GroupNorms N{}, D{}, P{};
  for (;;) {
    nk = samples_to_kmax(kmax, dk);
    eval(ResponseRequest{.mode = mode, .slot = 1, .ir1 = ir1, .ir2 = ir2, .s = s, .nk = nk,
                         .nmax = NKMAX, .dk = dk, .accuracy = accuracy});
    if (change) {
      eval(ResponseRequest{.mode = RunMode::coseismic, .slot = 2, .ir1 = ir1, .ir2 = ir2,
                           .s = cplx(0.0, 0.0), .nk = nk, .nmax = NKMAX, .dk = dk,
                           .accuracy = accuracy});
      for (int t = 0; t < NSRC; ++t)
        for (int c = 0; c < NCOMP; ++c)
          for (int ir = ir1; ir <= ir2; ++ir) grn.at(1, ir, c, t) -= grn.at(2, ir, c, t);
    }
    group_norms(grn, v.geo, ir1, ir2, 1, NO_SLOT, N);
    group_norms(grn, v.geo, ir1, ir2, 1, 0, D);
    group_norms(grn, v.geo, ir1, ir2, 0, NO_SLOT, P);
    bool converged = true;
    for (int t = 0; t < NSRC; ++t)
      for (int g = 0; g < NGROUP; ++g) {
        if (D[t][g] <= accuracy * N[t][g]) continue;
        if (N[t][g] <= roundoff[t][g] && P[t][g] <= roundoff[t][g]) continue;
        converged = false;
      }
    if (converged) break;
    if (dk <= dkmin ||
        NK_TESTS_WITHIN_LIMIT * samples_to_kmax(kmax, 0.5 * dk) > static_cast<long>(NKMAX)) {
      v.diag.warning(msg::WARN_TIXSPEC_ACC);
      break;
    }
    copy_slot(grn, 1, 0, ir1, ir2);
    dk = 0.5 * dk;
  }
  return dk;
}

struct CutoffResult {
  int nf = 0;           // number of frequency samples (power of two, 64..NFMAX)
  double fc = 0;        // cut-off frequency (nf - 1) * df [Hz]
  bool filter = false;  // the search ran past NFMAX: the transform applies its low-pass
};

// Upper cut-off frequency: probes the postseismic spectrum (response minus the coseismic
// response in slot -1) at frequency indices m - 1 = 0, 1, 3, 7, ... into slots 1, 2, 3, ...
// and stops when no (group, source type) is above 5 % of its largest level so far, but not
// before m reaches 64 and nt/2. Prints the NFMAX warning, the result line and the closing rule.
template <ResponseEvaluator Eval>
CutoffResult cutoff_search(SpectraView& v, Eval& eval, int ir1, int ir2, int nt, double df,
                           double sigma, int nk, double dk, double accuracy) {
  GreenBuffer& grn = v.grn;
  const int mmin = std::max(CUTOFF_MIN_PROBE, nt / 2);
  GroupNorms A{}, M{};
  // The probes up to the first m >= mmin are always made (no stop is possible before), so
  // they are evaluated as one independent set; the later ones one by one, as the test asks.
  int nfirst = 1;
  for (int mp = 1; mp < mmin; mp *= 2) ++nfirst;
  auto probe = [&](int p, auto& e) {
    const int mp = 1 << p;
    e(ResponseRequest{.mode = RunMode::transient, .slot = p + 1, .ir1 = ir1, .ir2 = ir2,
                      .s = sample_frequency(sigma, df, mp - 1), .nk = nk, .nmax = NKMAX, .dk = dk,
                      .accuracy = accuracy});
  };
  evaluate_independent(eval, nfirst, probe);
  int m = 1;
  int slot = 1;
  for (;;) {
    if (slot > nfirst) probe(slot - 1, eval);
    for (int t = 0; t < NSRC; ++t)
      for (int c = 0; c < NCOMP; ++c)
        for (int ir = ir1; ir <= ir2; ++ir)
          grn.at(slot, ir, c, t) = grn.at(slot, ir, c, t) - grn.at(-1, ir, c, t);
    group_norms(grn, v.geo, ir1, ir2, slot, NO_SLOT, A);
    bool significant = false;
    for (int t = 0; t < NSRC; ++t) {
      for (int g = 0; g < NGROUP; ++g) {
        M[t][g] = std::max(M[t][g], A[t][g]);
        if (A[t][g] > CUTOFF_THRESHOLD * M[t][g]) significant = true;
      }
    }
    if ((!significant || m > NFMAX) && m >= mmin) break;
    ++slot;
    m *= 2;
  }

  CutoffResult res;
  if (m > NFMAX) {
    v.diag.warning(std::string(msg::WARN_NFMAX_HEAD) + fmt::I(NFMAX, 5) + msg::WARN_NFMAX_TAIL);
    res.nf = NFMAX;
    res.fc = (NFMAX - 1) * df;
    res.filter = true;
  } else {
    res.nf = m;
    res.fc = (m - 1) * df;
    res.filter = false;
  }
  v.diag.line(fmt::I(res.nf, 6) + msg::FREQUENCIES_USED + fmt::E(res.fc, 12, 5) +
              msg::FREQUENCIES_UNIT);
  v.diag.line(msg::SUBPROFILE_RULE);
  return res;
}

// Frequency-loop driver for the distances ir1..ir2 (0-based, inclusive) of one sub-profile:
// settles the wavenumber step, stores the coseismic response (slot -1) and packs the time
// series into slots 1..(nt+1)/2 (sample 1 coseismic, samples 2..nt postseismic at (n-1)*dt).
// `roundoff` is the round-off level of every (group, source type) pair of the reduced field
// (ROUNDOFF_LEVEL times the group norm of the subtracted half-space field; zeros where unknown).
template <class Eval>
void spectral_synthesis(SpectraView& v, Eval&& eval, int isp, int ir1, int ir2, int nt,
                        double dt, double accuracy, const GroupNorms& roundoff = GroupNorms{}) {
  if (nt > NTMAX) throw TiraxError(msg::ERR_NT_BUFFER);
  GreenBuffer& grn = v.grn;
  const DepthGeometry& geo = v.geo;

  v.diag.line(msg::SUBPROFILE_RULE);
  v.diag.line(fmt::I(isp, 3) + msg::SUBPROFILE_TITLE + fmt::F(v.r[ir1] / 1000.0, 12, 4) +
              msg::SUBPROFILE_ARROW + fmt::F(v.r[ir2] / 1000.0, 12, 4) + msg::SUBPROFILE_UNIT);

  const double dz = geo.zrec - geo.zs;
  const double rc = (v.r[ir1] + v.r[ir2]) / 2.0 + geo.rsmooth[ir1];
  const double dk0 = PI_10 / std::sqrt(dz * dz + rc * rc);
  const double dkmin = accuracy * PI_10 / std::sqrt(v.hbot * v.hbot + rc * rc);
  const double kmax = 2.0 * (TWO_PI_15_DIGITS / rc);
  const double df = 1.0 / (2.0 * nt * dt);
  const double sigma = v.method.damping_sigma(df);

  // Wavenumber step: first on the coseismic response, then, from four times that step, on the
  // response at the lowest complex frequency sigma + i df.
  int nk = 0;
  double dk = refine_step(v, eval, RunMode::coseismic, cplx(0.0, 0.0), ir1, ir2, dk0, dkmin, kmax,
                          accuracy, roundoff, nk);
  const double dk_cos = dk;
  dk = refine_step(v, eval, RunMode::transient, refinement_frequency(sigma, df), ir1, ir2, 4.0 * dk,
                   dkmin, kmax, accuracy, roundoff, nk, v.method.refine_on_change);
  if (v.method.refine_on_change && dk > dk_cos) {
    // The change settles on its own step, which can be coarser than the one the coseismic
    // response needs (a purely elastic model has no change at all): keep the finer one.
    dk = dk_cos;
    nk = samples_to_kmax(kmax, dk);
  }

  // Coseismic response with the final step.
  eval(ResponseRequest{.mode = RunMode::coseismic, .slot = -1, .ir1 = ir1, .ir2 = ir2,
                       .s = cplx(0.0, 0.0), .nk = nk, .nmax = NKMAX, .dk = dk,
                       .accuracy = accuracy});

  if (nt <= 2) {
    if (nt == 2) eval(ResponseRequest{.mode = RunMode::relaxed, .slot = 0, .ir1 = ir1, .ir2 = ir2,
                                      .s = cplx(0.0, 0.0), .nk = nk, .nmax = NKMAX, .dk = dk,
                                      .accuracy = accuracy});
    for (int t = 0; t < NSRC; ++t) {
      for (int c = 0; c < NCOMP; ++c) {
        for (int ir = ir1; ir <= ir2; ++ir) {
          const double cos0 = grn.at(-1, ir, c, t).real();
          const double post = nt == 2 ? grn.at(0, ir, c, t).real() - cos0 : 0.0;
          grn.at(1, ir, c, t) = cplx(cos0, post);
        }
      }
      for (int ir = ir1; ir <= ir2; ++ir) {
        cplx& gr = grn.at(1, ir, GR, t);
        const cplx uz = grn.at(1, ir, UZ, t);
        gr = cplx(gr.real() + FREE_AIR * uz.real(), gr.imag() + FREE_AIR * uz.imag());
      }
    }
    return;
  }

  v.diag.line(msg::FINDING_CUTOFF);
  const CutoffResult cut = cutoff_search(v, eval, ir1, ir2, nt, df, sigma, nk, dk, accuracy);
  grn.ensure_slots(std::max(cut.nf, (nt + 1) / 2));
  evaluate_independent(eval, cut.nf, [&](int j, auto& e) {
    e(ResponseRequest{.mode = RunMode::transient, .slot = j + 1, .ir1 = ir1, .ir2 = ir2,
                      .s = sample_frequency(sigma, df, j), .nk = nk, .nmax = NKMAX, .dk = dk,
                      .accuracy = accuracy});
  });

  TransformSetup ts;
  ts.nf = cut.nf;
  ts.df = df;
  ts.fc = cut.fc;
  ts.filter = cut.filter;
  ts.nt = nt;
  ts.dt = dt;
  ts.sigma = sigma;
  TransformWork work;  // fixed-size, on the stack: nothing is allocated per sub-profile
  time_transform(grn, ir1, ir2, ts, v.method, work);
}

}  // namespace tirax
