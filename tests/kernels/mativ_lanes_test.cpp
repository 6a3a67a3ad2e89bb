// The gravity-free layer matrix and its inverse with one layer per vector lane give, lane by
// lane, the bits of kogmat and kogmativ for that lane's own wavenumber, depth, moduli and
// density: random and kernel-like layers, wavenumbers from 1e-9 to 1 1/m, depths from -1e5 to
// 1e5 m and exactly 0, moduli whose real or imaginary part is the larger (both of Smith's
// branches side by side in one call), every count of busy lanes, the lanes beyond the count
// left alone, and a lane with moduli that are not finite beside regular ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/diagnostics.hpp"
#include "kernels/carith.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/psv_lanes.hpp"

namespace tirax {
namespace {

std::vector<LaneSet> all_sets() {
  std::vector<LaneSet> sets;
  for (LaneSet s : {LaneSet::scalar, LaneSet::sse2, LaneSet::avx2, LaneSet::avx512})
    if (lane_set_available(s)) sets.push_back(s);
  return sets;
}

std::string set_name(LaneSet s) {
  switch (s) {
    case LaneSet::avx512: return "avx512";
    case LaneSet::avx2: return "avx2";
    case LaneSet::sse2: return "sse2";
    default: return "scalar";
  }
}

struct Layer {
  double k, z, rho;
  cplx la, mu;
};

// The one-call kogmativ (kogmodes with nogravity, then the closed form).
Mat6 scalar_inverse(const Layer& p) {
  Mat6 ei;
  Diagnostics diag;
  kogmativ(ei, p.k, p.z, p.la, p.mu, p.rho, 1.0, true, diag);
  EXPECT_EQ(diag.nwarn, 0);
  return ei;
}

// The one-call kogmat (kogmodes with nogravity, then the matrix).
Mat6 scalar_matrix(const Layer& p) {
  Mat6 e;
  kogmat(e, p.k, p.z, p.la, p.mu, p.rho, 1.0, true);
  return e;
}

// A lane routine, its one-layer counterpart and the divisor whose Smith's branch should differ
// between lanes of one call.
struct Target {
  const char* name;
  void (*lanes)(LaneSet, int, Mat6* const*, const double*, const double*, const cplx*,
                const cplx*, const double*);
  Mat6 (*scalar)(const Layer&);
  cplx (*divisor)(const Layer&);
};

const Target targets[] = {
    {"kogmativ", kogmativ_nograv_lanes, scalar_inverse,
     [](const Layer& p) { return 2.0 * (p.la + 2.0 * p.mu); }},
    {"kogmat", kogmat_nograv_lanes, scalar_matrix, [](const Layer& p) { return p.mu; }},
};

enum class Kind { random, kernel_like };

struct Rng {
  std::mt19937_64 gen{4711};
  std::uniform_real_distribution<double> u{0.0, 1.0};
  double log_uniform(double lo, double hi) {
    return std::exp(std::log(lo) + u(gen) * (std::log(hi) - std::log(lo)));
  }
  double sign() { return u(gen) < 0.5 ? -1.0 : 1.0; }
  // A modulus of about `scale` whose imaginary part is the larger where im_larger.
  cplx modulus(double scale, bool im_larger) {
    const double a = scale * (0.2 + u(gen)), b = a * (0.01 + 0.98 * u(gen));
    return im_larger ? cplx(sign() * b, sign() * a) : cplx(sign() * a, sign() * b);
  }
  Layer layer(Kind kind, int lane) {
    Layer p;
    if (kind == Kind::random) {
      p.k = log_uniform(1e-9, 1.0);
      const double r = u(gen);
      p.z = r < 0.15 ? 0.0 : sign() * log_uniform(1e-3, 1e5);
      p.rho = 500.0 + 5000.0 * u(gen);
      p.la = modulus(std::pow(10.0, 9.0 + 2.0 * u(gen)), u(gen) < 0.5);
      p.mu = modulus(std::pow(10.0, 9.0 + 2.0 * u(gen)), u(gen) < 0.5);
    } else {
      // a Maxwell-like layer at a complex frequency: elastic, mildly or strongly relaxed moduli
      // (imaginary part the larger where relaxation dominates), sublayer depths 0 to 20 km
      p.k = 1e-6 * std::pow(10.0, 0.5 * (lane % 7)) * (1.0 + u(gen));
      p.z = lane % 3 == 0 ? 0.0 : 2.0e4 * u(gen);
      p.rho = 3000.0 + 300.0 * lane;
      const double relax = lane % 4 == 0 ? 0.0 : std::pow(10.0, -3.0 + 4.0 * u(gen));
      p.la = cplx(3.0e10, 3.0e10 * relax * (lane % 2 ? 0.3 : -0.3));
      p.mu = cplx(2.5e10 / (1.0 + relax * relax), -2.5e10 * relax / (1.0 + relax * relax));
    }
    return p;
  }
};

struct Case {
  const char* name;
  Kind kind;
  int calls;
  bool nonfinite;  // lane 1 (where busy) has an infinite shear modulus and a NaN in lambda
};

const Case cases[] = {
    {"random layers", Kind::random, 200, false},
    {"kernel-like layers", Kind::kernel_like, 100, false},
    {"kernel-like, non-finite moduli in lane 1", Kind::kernel_like, 16, true},
};

// The same bits, except that any NaN equals any NaN (which operand's NaN an operation passes on
// is the compiler's choice of operand order).
bool same_bits(const Mat6& a, const Mat6& b) {
  const double* x = reinterpret_cast<const double*>(a.data());
  const double* y = reinterpret_cast<const double*>(b.data());
  for (int e = 0; e < 72; ++e) {
    if (std::isnan(x[e]) && std::isnan(y[e])) continue;
    if (std::memcmp(&x[e], &y[e], sizeof(double)) != 0) return false;
  }
  return true;
}

TEST(MativLanes, EveryLaneIsTheBitsOfTheOneLayerRoutine) {
  for (const Target& tg : targets) {
    Rng rng;
    int mixed_calls = 0;  // calls with both of Smith's branches among the lanes of one divisor
    for (LaneSet set : all_sets()) {
      const int w = psv_lanes(set);
      for (const Case& tc : cases) {
        SCOPED_TRACE(std::string(tg.name) + ", " + set_name(set) + ": " + tc.name);
        for (int call = 0; call < tc.calls; ++call) {
          const int n = 1 + call % w;
          std::vector<Layer> p(w);
          std::vector<double> k(w), z(w), rho(w);
          std::vector<cplx> la(w), mu(w);
          for (int l = 0; l < w; ++l) {
            p[l] = rng.layer(tc.kind, l);
            if (tc.nonfinite && l == 1) {
              p[l].mu = cplx(std::numeric_limits<double>::infinity(), -1.0e8);
              p[l].la = cplx(3.0e10, std::numeric_limits<double>::quiet_NaN());
            }
            k[l] = p[l].k, z[l] = p[l].z, rho[l] = p[l].rho, la[l] = p[l].la, mu[l] = p[l].mu;
          }
          // lanes beyond n hold a pattern that must survive
          std::vector<Mat6> out(w);
          for (Mat6& m : out) m.fill(cplx(-7.0, 13.0));
          std::vector<Mat6*> pe(w);
          for (int l = 0; l < w; ++l) pe[l] = &out[l];
          tg.lanes(set, n, pe.data(), k.data(), z.data(), la.data(), mu.data(), rho.data());
          int branches = 0;
          for (int l = 0; l < w; ++l) {
            if (l >= n) {
              for (const cplx& v : out[l]) ASSERT_EQ(v, cplx(-7.0, 13.0)) << "idle lane " << l;
              continue;
            }
            const Mat6 want = tg.scalar(p[l]);
            const bool equal = tc.nonfinite && l == 1
                                   ? same_bits(want, out[l])
                                   : std::memcmp(want.data(), out[l].data(), sizeof(Mat6)) == 0;
            ASSERT_TRUE(equal)
                << "call " << call << ", lane " << l << " of " << n << ": k " << p[l].k
                << ", z " << p[l].z << ", la " << p[l].la << ", mu " << p[l].mu;
            branches |= CDivisor(tg.divisor(p[l])).im_larger ? 2 : 1;
          }
          if (w > 1 && branches == 3) ++mixed_calls;
        }
      }
    }
    if (lane_set_available(LaneSet::avx2)) {
      EXPECT_GT(mixed_calls, 20) << tg.name;
    }
  }
}

// The reference loop is kogmativ lane by lane, and the closed form it computes is the inverse of
// the layer matrix: E^-1 E = I to rounding, for a lane of each kind.
TEST(MativLanes, ReferenceInvertsTheLayerMatrix) {
  Rng rng;
  for (Kind kind : {Kind::random, Kind::kernel_like}) {
    Layer p = rng.layer(kind, 1);
    p.k = 1e-4;
    p.z = 1500.0;  // exp(+-kz) of moderate size, so the identity is checked to 1e-9
    Mat6 ei, e;
    Mat6* pe = &ei;
    kogmativ_nograv_lanes_reference(1, &pe, &p.k, &p.z, &p.la, &p.mu, &p.rho);
    kogmat(e, p.k, p.z, p.la, p.mu, p.rho, 1.0, true);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) {
        cplx s = 0.0;
        double scale = 0.0;
        for (int m = 0; m < 6; ++m) {
          s += ei[6 * m + r] * e[6 * c + m];
          scale += std::abs(ei[6 * m + r]) * std::abs(e[6 * c + m]);
        }
        EXPECT_LT(std::abs(s - (r == c ? 1.0 : 0.0)), 1e-12 * scale + 1e-14)
            << "entry (" << r << ", " << c << ")";
      }
  }
}

}  // namespace
}  // namespace tirax
