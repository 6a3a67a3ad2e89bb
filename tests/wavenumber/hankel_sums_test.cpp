// The Hankel sums of one wavenumber sample in every lane set the machine runs, bit for bit
// against the plain complex arithmetic of the wavenumber loop.
#include "wavenumber/hankel_sums.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "wavenumber/wvint_core.hpp"
#include "wv_fixture.hpp"

namespace tirax {
namespace {

using testing_wv::WvSetup;

constexpr LaneSet ALL_SETS[] = {LaneSet::scalar, LaneSet::sse2, LaneSet::avx2, LaneSet::avx512};

bool same_bits(const cplx& a, const cplx& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values that expose a changed order or operand: signed zeros, subnormals (also as results of
// products), magnitudes near the ends of the range (their products and differences stay
// finite: no NaN), and ordinary numbers of any sign.
struct Awkward {
  std::mt19937_64 gen{20261218};
  double operator()() {
    static constexpr double pool[] = {0.0, -0.0, 4.9e-324, -2.5e-310, 1e-160, -3e-200,
                                      1e150, -7e149, 1.0, -1.0};
    std::uniform_int_distribution<int> pick(0, 29);
    const int i = pick(gen);
    if (i < 10) return pool[i];
    // Ordinary magnitudes, and tiny and huge ones whose products round into the subnormal
    // range or come near the largest number (a changed order rounds them differently).
    std::uniform_real_distribution<double> u(-1.0, 1.0), e(-30.0, 30.0), tiny(-166.0, -150.0),
        huge(148.0, 153.0);
    const double x = i < 20 ? e(gen) : i < 25 ? tiny(gen) : huge(gen);
    return u(gen) * std::pow(10.0, x);
  }
  cplx c() {
    const double re = (*this)();
    return cplx(re, (*this)());
  }
};

// The sums of one sample as the wavenumber loop states them, per distance and source type,
// with the sums of a distance and type contiguous: ref[(d*NSRC + t)*16 + n].
void plain_sums(std::vector<cplx>& ref, const HankelTerms& tt, const std::vector<HankelJ>& jv) {
  using H = HankelTerms;
  for (std::size_t d = 0; d < jv.size(); ++d)
    for (int t = 0; t < NSRC; ++t) {
      cplx* s = &ref[(d * NSRC + t) * 16];
      const double c = SRCSIGN[t];
      const double jm_ = jv[d].j[0][t], jm = jv[d].j[1][t], jmp = jv[d].j[2][t];
      const double jdif = jm_ - jmp, jsum = jm_ + jmp;
      const cplx p = tt.v[H::P][t], q = tt.v[H::Q][t], pp = tt.v[H::PP][t], qp = tt.v[H::QP][t];
      s[0] += tt.v[H::Y1][t] * jm;
      s[1] += p * jm_ - q * jmp;
      s[2] += -c * (p * jm_ + q * jmp);
      s[3] += tt.v[H::Y2][t] * jm;
      s[4] += tt.v[H::MKY3][t] * jm;
      s[6] += pp * jm_ - qp * jmp;
      s[7] += tt.v[H::KY5][t] * jm;
      s[8] += -c * (pp * jm_ + qp * jmp);
      s[9] += tt.v[H::KY1][t] * jdif / 2.0;
      s[10] += tt.v[H::MCKY1][t] * jsum / 2.0;
      s[11] += tt.v[H::Y7][t] * jm;
      s[12] += tt.v[H::Y8][t] * jm;
      s[13] += tt.v[H::KY7][t] * jdif / 2.0;
      s[14] += tt.v[H::MCKY7][t] * jsum / 2.0;
    }
}

TEST(HankelSums, EveryLaneSetAddsThePlainComplexArithmeticBitForBit) {
  // One distance, odd and even counts, more distances than a register holds types; the
  // distances of a call are not contiguous (the taper drops some) and need not start at 0.
  const std::vector<std::vector<int>> profiles = {
      {7}, {0, 1, 2}, {2, 3, 5, 8}, {1, 2, 3, 4, 6, 7, 9, 10, 11}};
  constexpr int NRCHECK = 12, NSAMPLE = 2;
  Awkward rnd;
  auto ws = std::make_unique<WvintWorkspace>();
  for (const auto& dist : profiles) {
    const int nd = static_cast<int>(dist.size());
    // Many rounds of two samples onto starting sums that are often zero (so that tiny
    // increments are not absorbed by the sum).
    for (int round = 0; round < 40; ++round) {
      std::vector<cplx> start(static_cast<std::size_t>(nd) * NSRC * 16);
      for (cplx& v : start) v = rnd.gen() % 2 ? rnd.c() : cplx(rnd.gen() % 2 ? 0.0 : -0.0, 0.0);
      std::vector<HankelTerms> terms(NSAMPLE);
      std::vector<std::vector<HankelJ>> jv(NSAMPLE, std::vector<HankelJ>(dist.size()));
      for (int i = 0; i < NSAMPLE; ++i) {
        for (int kind = 0; kind < HankelTerms::MC; ++kind)
          for (int t = 0; t < NSRC; ++t) terms[i].v[kind][t] = rnd.c();
        for (int t = 0; t < NSRC; ++t)
          terms[i].v[HankelTerms::MC][t] = cplx(-SRCSIGN[t], -SRCSIGN[t]);
        for (HankelJ& j : jv[i])
          for (auto& o : j.j)
            for (double& v : o) v = rnd();
      }
      std::vector<cplx> ref = start;
      for (int i = 0; i < NSAMPLE; ++i) plain_sums(ref, terms[i], jv[i]);

      for (LaneSet set : ALL_SETS) {
        if (!lane_set_available(set)) continue;
        SCOPED_TRACE(::testing::Message() << "lanes " << static_cast<int>(set) << " nd " << nd
                                          << " round " << round);
        // Sums of other distances and sums 5 and 15 must not change.
        const cplx mark(-0.0, 5e-324);
        std::fill_n(ws->wnsum.begin(), NRCHECK * NSRC * 16, mark);
        for (int d = 0; d < nd; ++d)
          for (int t = 0; t < NSRC; ++t)
            for (int n = 0; n < 16; ++n)
              if (n != 5 && n != 15)
                ws->wnsum[WvintWorkspace::idx(dist[d], t, n)] = start[(d * NSRC + t) * 16 + n];
        for (int i = 0; i < NSAMPLE; ++i)
          hankel_add(ws->wnsum.data(), terms[i], jv[i].data(), dist.data(), nd, set);
        int bad = 0;
        for (int ir = 0; ir < NRCHECK; ++ir)
          for (int t = 0; t < NSRC; ++t)
            for (int n = 0; n < 16; ++n) {
              const auto at = std::find(dist.begin(), dist.end(), ir);
              const int d = static_cast<int>(at - dist.begin());
              const bool summed = d < nd && n != 5 && n != 15;
              const cplx want = summed ? ref[(d * NSRC + t) * 16 + n] : mark;
              const cplx got = ws->wnsum[WvintWorkspace::idx(ir, t, n)];
              if (!same_bits(got, want) && ++bad <= 3)
                ADD_FAILURE() << "ir " << ir << " t " << t << " n " << n << ": " << got
                              << " != " << want;
            }
        ASSERT_EQ(bad, 0);
      }
    }
  }
}

// Kernels with every entry non-zero and of both signs, so that every sum takes values.
void mixed_kernels(double k, Kern& kern) {
  for (int i = 0; i < 32; ++i)
    kern[i] = cplx(std::cos(3.0 * i + 1e3 * k), std::sin(1e3 * k - i)) * std::exp(-300.0 * k);
}

TEST(HankelSums, TheWavenumberLoopGivesTheSameSumsInEveryLaneSet) {
  // The whole loop (axis sums, fine grid and its slope correction, taper cut-off): the sums
  // of the plain arithmetic and of each lane set, bit for bit.
  WvSetup s;
  s.distances({0.0, 200.0, 700.0, 1500.0, 4000.0});
  for (int ir = 0; ir < s.par.nr; ++ir) {
    s.geo.rsmooth[ir] = ir == 3 ? 1e4 : 100.0;  // a long taper: cut off from k = 4e-3 on
    s.geo.rweight[ir] = 1.0;
  }
  s.par.gfactor = 1.0;
  s.par.buoymax = 2e-4;
  auto ctx = s.ctx();
  std::vector<cplx> first;
  for (LaneSet set : ALL_SETS) {
    if (!lane_set_available(set)) continue;
    SCOPED_TRACE(static_cast<int>(set));
    s.ws->lanes = set;
    wvint_integrate(ctx, *s.ws, 0, 4, 100, 3000, 2e-5, 1e-12, mixed_kernels);
    std::vector<cplx> sums(s.ws->wnsum.begin(), s.ws->wnsum.begin() + 5 * NSRC * 16);
    if (first.empty()) {
      first = sums;
      continue;
    }
    for (std::size_t i = 0; i < sums.size(); ++i)
      ASSERT_TRUE(same_bits(sums[i], first[i])) << i << ": " << sums[i] << " " << first[i];
  }
  EXPECT_FALSE(first.empty());
}

}  // namespace
}  // namespace tirax
