#include "kernels/kogpsv.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "common/messages.hpp"
#include "kernels/carith.hpp"
#include "kernels/cinv_lanes.hpp"
#include "kernels/cmatrix.hpp"
#include "kernels/kogmat.hpp"
#include "kernels/psv_lanes.hpp"

namespace tirax {

namespace {

// The inverse of a 3x3 complex matrix by cofactors, on (re, im) pairs of doubles (column-major):
// the layout of Mat3 and of the AVX2 propagation step's buffers alike.
inline void cinv3_on_pairs(const double* s, double* si) {
  auto S = [s](int r, int c) {
    v2d v;
    std::memcpy(&v, s + 2 * (3 * c + r), sizeof v);
    return v;
  };
  auto F = [s](int r, int c) { return VFactor(cplx(s[2 * (3 * c + r)], s[2 * (3 * c + r) + 1])); };
  // cofactors C(r, c)
  const v2d c00 = vmul(S(1, 1), F(2, 2)) - vmul(S(1, 2), F(2, 1));
  const v2d c01 = vmul(S(1, 2), F(2, 0)) - vmul(S(1, 0), F(2, 2));
  const v2d c02 = vmul(S(1, 0), F(2, 1)) - vmul(S(1, 1), F(2, 0));
  const v2d c10 = vmul(S(0, 2), F(2, 1)) - vmul(S(0, 1), F(2, 2));
  const v2d c11 = vmul(S(0, 0), F(2, 2)) - vmul(S(0, 2), F(2, 0));
  const v2d c12 = vmul(S(0, 1), F(2, 0)) - vmul(S(0, 0), F(2, 1));
  const v2d c20 = vmul(S(0, 1), F(1, 2)) - vmul(S(0, 2), F(1, 1));
  const v2d c21 = vmul(S(0, 2), F(1, 0)) - vmul(S(0, 0), F(1, 2));
  const v2d c22 = vmul(S(0, 0), F(1, 1)) - vmul(S(0, 1), F(1, 0));
  const v2d det = vmul(c00, F(0, 0)) + vmul(c01, F(0, 1)) + vmul(c02, F(0, 2));
  // inverse = transpose of the cofactor matrix over the determinant
  const CDivisor d(vcplx(det));
  const v2d out[9] = {vdiv(c00, d), vdiv(c01, d), vdiv(c02, d), vdiv(c10, d), vdiv(c11, d),
                      vdiv(c12, d), vdiv(c20, d), vdiv(c21, d), vdiv(c22, d)};
  std::memcpy(si, out, sizeof out);
}

}  // namespace

void cinv3(const Mat3& s, Mat3& si) {
  cinv3_on_pairs(reinterpret_cast<const double*>(s.data()), reinterpret_cast<double*>(si.data()));
}

// cinv3 on (re, im) pairs of doubles, for the AVX2 propagation step (no copies).
void cinv3_pairs(const double* s, double* si) { cinv3_on_pairs(s, si); }

#ifdef TIRAX_AVX2_LANES
void prop_step_avx2(const double* a, const double* b, double* y, double* yr, double eps, int grow,
                    bool rescale_yr);  // prop_step_avx2.cpp
void receiver_values_avx2(const double* yrup, const double* yrlo, const double* x, int side,
                          double* out);  // prop_step_avx2.cpp
#endif

namespace {

// Six sums of complex values, one per row of a 6-row column, held in registers: sum += column
// ak (6 entries) times the factor f, or plus column ak itself.
struct Acc6 {
  v2d s0 = {0.0, 0.0}, s1 = {0.0, 0.0}, s2 = {0.0, 0.0}, s3 = {0.0, 0.0}, s4 = {0.0, 0.0},
      s5 = {0.0, 0.0};
  void mac(const cplx* ak, const VFactor& f) {
    s0 += vmul(vload(ak[0]), f);
    s1 += vmul(vload(ak[1]), f);
    s2 += vmul(vload(ak[2]), f);
    s3 += vmul(vload(ak[3]), f);
    s4 += vmul(vload(ak[4]), f);
    s5 += vmul(vload(ak[5]), f);
  }
  void add(const cplx* ak) {
    s0 += vload(ak[0]);
    s1 += vload(ak[1]);
    s2 += vload(ak[2]);
    s3 += vload(ak[3]);
    s4 += vload(ak[4]);
    s5 += vload(ak[5]);
  }
  void store(cplx* c) const {
    vstore(c[0], s0);
    vstore(c[1], s1);
    vstore(c[2], s2);
    vstore(c[3], s3);
    vstore(c[4], s4);
    vstore(c[5], s5);
  }
};

// c (6 x C) = a (6 x K) * b (K x C), column-major: every entry summed over k = 0..K-1 in
// increasing order from 0, as cmatmul does. Such a sum is never -0 (it starts at +0, and a sum
// of two numbers is -0 only if both are), so the products of the finite a with an entry of b
// that is exactly 0 (the unit solutions the propagation starts from) are +-0 and change no
// bit: they are skipped.
template <int K, int C>
inline void vmatmul(const cplx* a, const cplx* b, cplx* c) {
  for (int col = 0; col < C; ++col) {
    Acc6 sum;
    for (int k = 0; k < K; ++k) {
      const cplx bk = b[K * col + k];
      if (bk.real() == 0.0 && bk.imag() == 0.0) continue;
      sum.mac(a + 6 * k, VFactor(bk));
    }
    sum.store(c + 6 * col);
  }
}

}  // namespace

// One normalisation step of the propagation: y (at the level where matrix b applies) becomes
// a * (normalised modal amplitudes). grow = index of the first dominant mode (0 downward,
// 1 upward); the other three modes are damped by eps^2.
//
// The normalised amplitudes Y' = T S^-1 have the identity in the dominant rows. Those rows are
// not formed, and a * Y' adds the column of a itself where Y' holds 1 and skips the products
// with the zeros: each entry is still the sum over k = 0..5 in increasing order from 0, and
// since such a sum is never -0, leaving out terms that are exactly +-0 and taking a*1 as a
// changes no bit of the result.
void prop_step(const Mat6& a, const Mat6& b, Mat63& y, Mat63& yr, double eps, int grow,
               bool rescale_yr, LaneSet lanes) {
#ifdef TIRAX_AVX2_LANES
  if (uses_avx2(lanes)) {
    prop_step_avx2(reinterpret_cast<const double*>(a.data()),
                   reinterpret_cast<const double*>(b.data()), reinterpret_cast<double*>(y.data()),
                   reinterpret_cast<double*>(yr.data()), eps, grow, rescale_yr);
    return;
  }
#else
  (void)lanes;
#endif
  Mat63 t;
  Mat3 s, si;
  vmatmul<6, 3>(b.data(), y.data(), t.data());
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) s[3 * c + r] = t[6 * c + 2 * r + grow];
  cinv3(s, si);
  if (rescale_yr) {
    Mat63 w;
    vmatmul<3, 3>(yr.data(), si.data(), w.data());
    for (int i = 0; i < 18; ++i) vstore(yr[i], vscale(vload(w[i]), eps));
  }
  const double eps2 = eps * eps;
  const int damp = 1 - grow;
  // damped rows of Y' = T S^-1, times eps^2: d[c][j] is row 2j + damp of column c
  VFactor d[3][3];
  for (int c = 0; c < 3; ++c) {
    const VFactor f0(si[3 * c]), f1(si[3 * c + 1]), f2(si[3 * c + 2]);
    for (int j = 0; j < 3; ++j) {
      const int row = 2 * j + damp;
      v2d sum = {};
      sum += vmul(vload(t[row]), f0);
      sum += vmul(vload(t[6 + row]), f1);
      sum += vmul(vload(t[12 + row]), f2);
      d[c][j] = VFactor(vcplx(vscale(sum, eps2)));
    }
  }
  // y = a * Y'
  for (int c = 0; c < 3; ++c) {
    Acc6 sum;
    for (int k = 0; k < 6; ++k) {
      if ((k & 1) == grow) {
        if (k >> 1 == c) sum.add(a.data() + 6 * k);
      } else {
        sum.mac(a.data() + 6 * k, d[c][k >> 1]);
      }
    }
    sum.store(y.data() + 6 * c);
  }
}

bool solve_source_level(const Mat63& yup, const Mat63& ylo, cplx* x) {
  Mat6 a;  // [yup | -ylo], 6 x 6
  for (int i = 0; i < 18; ++i) {
    a[i] = yup[i];
    a[18 + i] = -ylo[i];
  }
  int flag = 0;
  cdgemp(a.data(), x, 6, NSRC, 0.0, flag);
  return flag != 0;
}

cplx receiver_value(const Mat63& yrup, const Mat63& yrlo, const cplx* xj, int r, int lrec,
                    int lsrc) {
  // sum over the three solutions of one side
  auto side = [r](const Mat63& yr, const cplx* x) {
    v2d sum = {};
    for (int c = 0; c < 3; ++c) sum += vmul(vload(yr[6 * c + r]), VFactor(x[c]));
    return vcplx(sum);
  };
  if (lrec < lsrc) return side(yrup, xj);
  if (lrec > lsrc) return side(yrlo, xj + 3);
  // receiver at the source level: mean of the two one-sided limits
  return (side(yrup, xj) + side(yrlo, xj + 3)) / 2.0;
}

void receiver_values(const Mat63& yrup, const Mat63& yrlo, const cplx* x, int lrec, int lsrc,
                     cplx* out, LaneSet lanes) {
#ifdef TIRAX_AVX2_LANES
  if (uses_avx2(lanes)) {
    receiver_values_avx2(reinterpret_cast<const double*>(yrup.data()),
                         reinterpret_cast<const double*>(yrlo.data()),
                         reinterpret_cast<const double*>(x),
                         lrec < lsrc ? 0 : lrec > lsrc ? 1 : 2, reinterpret_cast<double*>(out));
    return;
  }
#else
  (void)lanes;
#endif
  for (int j = 0; j < NSRC; ++j)
    for (int r = 0; r < 6; ++r)
      out[6 * j + r] = receiver_value(yrup, yrlo, x + 6 * j, r, lrec, lsrc);
}

void kogprop(const std::array<Mat6, NSUBMAX>& pa, const std::array<Mat6, NSUBMAX>& pb, int a,
             int b, Mat63& y, Mat63& yr, double k, const Sublayers& sub, LaneSet lanes) {
  if (a < b) {
    for (int i = a + 1; i <= b; ++i) {
      const double eps = std::exp(-k * sub.hsub[i - 1]);
      prop_step(pa[i - 1], pb[i - 1], y, yr, eps, GROW_DOWN, sub.lrec < i, lanes);
      if (i == sub.lrec) ccopy(y.data(), yr.data(), 18);
    }
  } else if (a > b) {
    for (int i = a - 1; i >= b; --i) {
      const double eps = std::exp(-k * sub.hsub[i]);
      prop_step(pa[i], pb[i], y, yr, eps, GROW_UP, i < sub.lrec, lanes);
      if (i == sub.lrec) ccopy(y.data(), yr.data(), 18);
    }
  }
}

namespace {

// Gravity-free layer matrices E and inverses E^-1 (closed forms) of the lanes of a batch,
// formed together after the loops over the sublayers, several side by side
// (kogmat_nograv_lanes, kogmativ_nograv_lanes). The closed forms cannot fail, so nothing is
// reported in between.
struct NogravJobs {
  static constexpr int MAX = PSV_LANES_MAX * NSUBMAX;
  struct List {
    int n = 0;
    Mat6* to[MAX];
    double k[MAX], z[MAX], rho[MAX];
    cplx la[MAX], mu[MAX];
    void add(Mat6* m, double kj, double zj, cplx laj, cplx muj, double rhoj) {
      to[n] = m;
      k[n] = kj;
      z[n] = zj;
      la[n] = laj;
      mu[n] = muj;
      rho[n] = rhoj;
      ++n;
    }
    template <class Form>
    void run(LaneSet set, Form form) {
      const int w = psv_lanes(set);
      for (int s = 0; s < n; s += w)
        form(set, n - s < w ? n - s : w, to + s, k + s, z + s, la + s, mu + s, rho + s);
      n = 0;
    }
  };
  List mat, mativ;
  void run(LaneSet set) {
    mat.run(set, kogmat_nograv_lanes);
    mativ.run(set, kogmativ_nograv_lanes);
  }
};

// What one evaluation reads from and stores in its cache (kernel_cache.hpp), and the layer
// matrices that wait for their inversion.
struct PsvState {
  KernelCache* cache = nullptr;
  KernelCache::Sample* held = nullptr;
  bool up_held = false, lo_held = false;  // the upper, lower solution is held
  int nwarn0 = 0;                         // warnings before the evaluation
  std::array<bool, NSUBMAX> store_mats;   // matrices formed here that the cache holds
  Mat6* to_invert[NSUBMAX];               // E in psv_b, to become E^-1 (sublayer order)
  int ninv = 0;
  bool test_halfspace = false;  // the half-space matrix (in psv_b[nsub-1]) to be tested
  Mat6* halfspace = nullptr;    // that matrix
};

// The layer matrices of every sublayer at wavenumber k into ws.psv_a, ws.psv_b (those of the
// solutions the cache holds are skipped, those it holds are copied), and what the cache holds
// for this sample into cs. The matrices B that are inverses of eliminations (with buoyancy)
// are left as E in cs.to_invert for psv_invert; with `defer` the gravity-free matrices and
// inverses are left to it.
void psv_matrices(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k,
                  KernelCacheRef cref, PsvState& cs, NogravJobs* defer = nullptr) {
  const Sublayers& sub = in.sub;
  const LayerModel& model = in.model;
  const int nsub = sub.nsub, lsrc = sub.lsrc;

  // Frequency-independent parts held for this wavenumber sample (kernel_cache.hpp): the upper
  // and lower solutions replace their propagation and the matrices it needs, a held layer
  // matrix its formation.
  KernelCache* const cache = cref.active() ? cref.cache : nullptr;
  cs.cache = cache;
  cs.held = nullptr;
  cs.up_held = cs.lo_held = false;
  if (cache && (cache->upper_cacheable() || cache->lower_cacheable())) {
    cs.held = &cache->sample(cref.sample);
    cs.up_held =
        cache->upper_cacheable() && cs.held->tag_up == cache->tag_up() && cs.held->k_up == k;
    cs.lo_held =
        cache->lower_cacheable() && cs.held->tag_lo == cache->tag_lo() && cs.held->k_lo == k;
  }
  const bool up_held = cs.up_held, lo_held = cs.lo_held;
  cs.nwarn0 = diag.nwarn;
  std::array<bool, NSUBMAX>& store_mats = cs.store_mats;
  if (cache) store_mats.fill(false);

  // Layer matrices of every sublayer, the half-space part included. The depth-free part of E
  // (LayerModes) is formed once per model layer; where consecutive sublayers lie in one model
  // layer, the bottom of one is the top of the next (zsub of the next is zsub + hsub of this
  // one, the same sum as here), so E there is formed once and used for both.
  //
  // With buoyancy every B = E^-1 is an elimination of its own (and the half-space matrix is
  // eliminated to test it for singularity). The matrices are collected in psv_b and inverted
  // together after the loop, several side by side (cinv_lanes.hpp); the warnings of singular
  // ones follow in the order of the sublayers, as one after the other.
  LayerModes lm;
  int lm_layer = -1;
  Mat6** const to_invert = cs.to_invert;
  int& ninv = cs.ninv;
  bool& test_halfspace = cs.test_halfspace;
  ninv = 0;
  test_halfspace = false;
  cs.halfspace = &ws.psv_b[nsub - 1];
  const Mat6* e_last = nullptr;  // E at the bottom of the previous sublayer (same model layer)
  double z_last = 0.0;
  for (int i = 0; i < nsub; ++i) {
    const bool above = i < lsrc;
    if (above ? up_held : lo_held) {
      e_last = nullptr;  // not needed: the solution through this sublayer is held
      continue;
    }
    const int slot = cache ? cache->slot(i) : -1;
    if (slot >= 0) {
      const KernelCache::Mats& m = cache->mats(cref.sample, slot);
      if (m.tag == cache->tag_layer(sub.lsub[i]) && m.k == k) {
        ws.psv_a[i] = m.a;
        if (i < nsub - 1) ws.psv_b[i] = m.b;
        e_last = nullptr;
        continue;
      }
      store_mats[i] = true;
    }
    const int l = sub.lsub[i];
    if (l != lm_layer) {
      kogmodes(lm, k, in.mod.la_c[l], in.mod.mu_c[l], model.rho[l], in.gfactor, ws.nogravity,
               in.conditioned_buoyancy, &ws.buoy[l], ws.lanes);
      lm_layer = l;
      e_last = nullptr;
    }
    const double ztop = sub.zsub[i], zbot = sub.zsub[i] + sub.hsub[i];
    const double za = above ? zbot : ztop;
    const double zb = above ? ztop : zbot;
    Mat6& a = ws.psv_a[i];
    if (defer && ws.nogravity)  // (E at a depth shared with the sublayer above: the same bits)
      defer->mat.add(&a, k, za, in.mod.la_c[l], in.mod.mu_c[l], model.rho[l]);
    else if (e_last && z_last == za)
      a = *e_last;
    else
      kogmat(a, lm, za);
    const Mat6* e_zb = nullptr;  // E at zb where it is already at hand
    if (za == zb)
      e_zb = &a;
    else if (e_last && z_last == zb)
      e_zb = e_last;
    else if (!above && !ws.nogravity) {
      // formed where it is inverted (after this loop): until then it is E at zb, also for the
      // next sublayer
      kogmat(ws.psv_b[i], lm, zb);
      e_zb = &ws.psv_b[i];
    }
    if (i == nsub - 1) {
      // The inverse of the half-space matrix is never used (the lower solutions start at its
      // top). Its elimination still runs: a singular matrix warns as for every other sublayer.
      if (!ws.nogravity) {
        if (!e_zb)
          kogmat(ws.psv_b[i], lm, zb);
        else if (e_zb != &ws.psv_b[i])
          ws.psv_b[i] = *e_zb;
        test_halfspace = true;
      }
    } else if (!ws.nogravity) {
      // kogmativ's E^-1, inverted below
      if (!e_zb)
        kogmat(ws.psv_b[i], lm, zb);
      else if (e_zb != &ws.psv_b[i])
        ws.psv_b[i] = *e_zb;
      to_invert[ninv++] = &ws.psv_b[i];
    } else if (defer) {
      defer->mativ.add(&ws.psv_b[i], k, zb, in.mod.la_c[l], in.mod.mu_c[l], model.rho[l]);
    } else {
      kogmativ(ws.psv_b[i], lm, zb, diag, e_zb);
    }
    e_last = above ? &a : e_zb;
    z_last = zbot;
  }
}

// Inverts the matrices psv_matrices left in cs, and warns for each singular one.
void psv_invert(KernelWorkspace& ws, Diagnostics& diag, const Sublayers& sub, PsvState& cs) {
  const int nsub = sub.nsub;
  Mat6** const to_invert = cs.to_invert;
  int ninv = cs.ninv;
  const bool test_halfspace = cs.test_halfspace;
  // The half-space test takes a lane of the last group where the inverses do not fill it (with
  // eight lanes a rest of four may go from a four-lane to an eight-lane group: about the same
  // cost); else it is a decomposition alone. Its warning comes last either way, as its sublayer
  // does.
  const bool halfspace_in_lanes = test_halfspace && ninv % static_cast<int>(ws.lanes) != 0;
  if (halfspace_in_lanes) to_invert[ninv++] = &ws.psv_b[nsub - 1];
  if (ninv > 0) {
    bool ok[NSUBMAX];
    cinv6_many(to_invert, ok, ninv, ws.lanes);
    for (int j = 0; j < ninv; ++j)
      if (!ok[j]) diag.warning(std::string(" ") + msg::WARN_KOGMATIV);
  }
  if (test_halfspace && !halfspace_in_lanes) {
    int flag = 0;
    cdgemp(ws.psv_b[nsub - 1].data(), nullptr, 6, 0, 0.0, flag);
    if (flag == 0) diag.warning(std::string(" ") + msg::WARN_KOGMATIV);
  }
}

// psv_invert of the lanes l < n together, several side by side across the lanes (the
// half-space tests among them); the warnings of every lane in the order of its sublayers.
void psv_invert_lanes(LaneSet set, Diagnostics* const* diag, PsvState* cs, int n) {
  Mat6* all[PSV_LANES_MAX * NSUBMAX];
  bool ok[PSV_LANES_MAX * NSUBMAX];
  int count = 0;
  for (int l = 0; l < n; ++l) {
    for (int j = 0; j < cs[l].ninv; ++j) all[count++] = cs[l].to_invert[j];
    // the half-space matrix sits in psv_b[nsub-1], after the inverses of the sublayers above
    if (cs[l].test_halfspace) all[count++] = cs[l].halfspace;
  }
  if (count == 0) return;
  cinv6_many(all, ok, count, set);
  int j = 0;
  for (int l = 0; l < n; ++l) {
    const int m = cs[l].ninv + (cs[l].test_halfspace ? 1 : 0);
    for (int e = 0; e < m; ++e, ++j)
      if (!ok[j]) diag[l]->warning(std::string(" ") + msg::WARN_KOGMATIV);
  }
}

// The three surface solutions (columns): unit U with the surface stress and potential
// condition, unit V, and the potential exp(kz) of the outer space; yr their receiver snapshot
// when the receiver is at the surface.
void upper_start(const KernelInput& in, double k, Mat63& y, Mat63& yr) {
  y = Mat63{};
  yr = Mat63{};
  const double sigma0 = in.surfwater == 0 ? -9820.0 * in.gfactor : 0.0;
  const double q0 = in.surfwater == 0 ? -8.38579e-7 : 0.0;
  y[0] = 1.0;
  y[1] = sigma0;
  y[5] = q0;
  y[6 + 2] = 1.0;
  y[12 + 4] = 1.0;
  y[12 + 5] = k;
  if (in.sub.lrec == 0) yr = y;
}

// The bottom solutions: the three modes that decay with depth in the half-space.
void lower_start(const KernelWorkspace& ws, const Sublayers& sub, Mat63& y, Mat63& yr) {
  y = Mat63{};
  yr = Mat63{};
  const Mat6& ahs = ws.psv_a[sub.nsub - 1];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 6; ++r) y[6 * c + r] = ahs[6 * (2 * c + 1) + r];
  if (sub.lrec == sub.nsub - 1) yr = y;
}

// What was formed without a warning is held for the next frequency.
void psv_store(const KernelInput& in, const KernelWorkspace& ws, const Diagnostics& diag,
               double k, KernelCacheRef cref, const PsvState& cs, const Mat63& y,
               const Mat63& yrup, const Mat63& ylo, const Mat63& yrlo) {
  KernelCache* const cache = cs.cache;
  if (!cache || diag.nwarn != cs.nwarn0) return;
  const Sublayers& sub = in.sub;
  for (int i = 0; i < sub.nsub; ++i) {
    if (!cs.store_mats[i]) continue;
    KernelCache::Mats& m = cache->mats(cref.sample, cache->slot(i));
    m.a = ws.psv_a[i];
    if (i < sub.nsub - 1) m.b = ws.psv_b[i];
    m.k = k;
    m.tag = cache->tag_layer(sub.lsub[i]);
  }
  KernelCache::Sample* held = cs.held;
  if (held && cache->upper_cacheable() && !cs.up_held) {
    held->yup = y;
    held->yrup = yrup;
    held->k_up = k;
    held->tag_up = cache->tag_up();
  }
  if (held && cache->lower_cacheable() && !cs.lo_held) {
    held->ylo = ylo;
    held->yrlo = yrlo;
    held->k_lo = k;
    held->tag_lo = cache->tag_lo();
  }
}

constexpr int PSV_COMP[6] = {0, 1, 2, 3, 6, 7};  // state row -> kernel component

// The jump vectors of the four source types at wavenumber k: x (6 x NSRC, column j = source
// type j).
void source_jumps(const KernelInput& in, double k, cplx* x) {
  for (int j = 0; j < NSRC; ++j)
    for (int r = 0; r < 6; ++r)
      x[6 * j + r] =
          in.jumps.sjump0[8 * j + PSV_COMP[r]] + k * in.jumps.sjump1[8 * j + PSV_COMP[r]];
}

// Components 0, 1, 2, 3, 6, 7 of kern from the weights x of the solutions.
void psv_receivers(const KernelInput& in, LaneSet lanes, double k, const Mat63& yrup,
                   const Mat63& yrlo, const cplx* x, Kern& kern) {
  const Sublayers& sub = in.sub;
  const int lrec = sub.lrec;
  cplx values[6 * NSRC];
  receiver_values(yrup, yrlo, x, lrec, sub.lsrc, values, lanes);
  for (int j = 0; j < NSRC; ++j) {
    for (int r = 0; r < 6; ++r) kern[8 * j + PSV_COMP[r]] = values[6 * j + r];
    if (lrec == 0) {
      // free surface: report the normal stress as 0 and the outward gravity k*Phi
      kern[8 * j + 1] = 0.0;
      kern[8 * j + 7] = k * kern[8 * j + 6];
    } else {
      // dPhi/dz on the upper side = Q + 4 pi G rho_above U
      const double rhoa = in.model.rho[sub.lsub[lrec - 1]];
      kern[8 * j + 7] = kern[8 * j + 7] + FOURPIG * rhoa * kern[8 * j];
    }
  }
}

// The solutions y, yr of the lanes l < n with need[l] carried from level a to level b (as
// kogprop) side by side; every lane reads the layer matrices of its own workspace, the idle
// lanes (those beyond n and those without need) step along with the first needing lane's.
void kogprop_lanes(LaneSet set, KernelWorkspace* const* ws, const double* k, const bool* need,
                   int n, int a, int b, Mat63* y, Mat63* yr, const Sublayers& sub) {
  const int w = psv_lanes(set);
  int donor = -1;
  for (int l = 0; l < n && donor < 0; ++l)
    if (need[l]) donor = l;
  if (donor < 0 || a == b) return;
  int src[PSV_LANES_MAX];
  const cplx* py[PSV_LANES_MAX];
  const cplx* pyr[PSV_LANES_MAX];
  for (int l = 0; l < w; ++l) {
    src[l] = l < n && need[l] ? l : donor;
    py[l] = y[src[l]].data();
    pyr[l] = yr[src[l]].data();
  }
  alignas(64) double yb[2 * 18 * PSV_LANES_MAX], yrb[2 * 18 * PSV_LANES_MAX];
  to_lane_block(py, 18, w, yb);
  to_lane_block(pyr, 18, w, yrb);
  const Mat6* pa[PSV_LANES_MAX];
  const Mat6* pb[PSV_LANES_MAX];
  double eps[PSV_LANES_MAX];
  const bool down = a < b;
  for (int i = down ? a + 1 : a - 1; down ? i <= b : i >= b; down ? ++i : --i) {
    const int s = down ? i - 1 : i;  // the sublayer crossed
    for (int l = 0; l < w; ++l) {
      pa[l] = &ws[src[l]]->psv_a[s];
      pb[l] = &ws[src[l]]->psv_b[s];
      if (src[l] == l) eps[l] = std::exp(-k[l] * sub.hsub[s]);
    }
    for (int l = 0; l < w; ++l)
      if (src[l] != l) eps[l] = eps[src[l]];
    prop_step_lanes(set, pa, pb, yb, yrb, eps, down ? GROW_DOWN : GROW_UP,
                    down ? sub.lrec < i : i < sub.lrec);
    if (i == sub.lrec) std::memcpy(yrb, yb, sizeof(double) * 2 * 18 * w);
  }
  cplx* qy[PSV_LANES_MAX];
  cplx* qyr[PSV_LANES_MAX];
  Mat63 idle, idle_r;
  for (int l = 0; l < w; ++l) {
    const bool own = l < n && need[l];
    qy[l] = own ? y[l].data() : idle.data();
    qyr[l] = own ? yr[l].data() : idle_r.data();
  }
  from_lane_block(yb, 18, w, qy);
  from_lane_block(yrb, 18, w, qyr);
}

}  // namespace

void kogpsv(const KernelInput& in, KernelWorkspace& ws, Diagnostics& diag, double k, Kern& kern,
            KernelCacheRef cref) {
  const Sublayers& sub = in.sub;
  PsvState cs;
  psv_matrices(in, ws, diag, k, cref, cs);
  psv_invert(ws, diag, sub, cs);

  Mat63 y, yrup;
  if (cs.up_held) {
    y = cs.held->yup;
    yrup = cs.held->yrup;
  } else {
    upper_start(in, k, y, yrup);
    kogprop(ws.psv_a, ws.psv_b, 0, sub.lsrc, y, yrup, k, sub, ws.lanes);
  }
  Mat63 ylo, yrlo;
  if (cs.lo_held) {
    ylo = cs.held->ylo;
    yrlo = cs.held->yrlo;
  } else {
    lower_start(ws, sub, ylo, yrlo);
    kogprop(ws.psv_a, ws.psv_b, sub.nsub - 1, sub.lsrc, ylo, yrlo, k, sub, ws.lanes);
  }
  psv_store(in, ws, diag, k, cref, cs, y, yrup, ylo, yrlo);

  // Source level: (upper solution) - (lower solution) = jump, for the four source types.
  cplx x[6 * NSRC];
  source_jumps(in, k, x);
  if (!solve_source_level(y, ylo, x)) {
    diag.warning(std::string(" ") + msg::WARN_KOGPSV);
    return;
  }
  psv_receivers(in, ws.lanes, k, yrup, yrlo, x, kern);
}

void kogpsv_lanes(const KernelInput& in, KernelWorkspace* const* ws, Diagnostics* const* diag,
                  const double* k, Kern* const* kern, const KernelCacheRef* cref, int n,
                  LaneSet set) {
  const Sublayers& sub = in.sub;
  const int w = psv_lanes(set);
  PsvState cs[PSV_LANES_MAX];
  Mat63 y[PSV_LANES_MAX], yrup[PSV_LANES_MAX], ylo[PSV_LANES_MAX], yrlo[PSV_LANES_MAX];
  bool need_up[PSV_LANES_MAX] = {}, need_lo[PSV_LANES_MAX] = {};
  NogravJobs nograv;
  for (int l = 0; l < n; ++l) psv_matrices(in, *ws[l], *diag[l], k[l], cref[l], cs[l], &nograv);
  nograv.run(set);
  psv_invert_lanes(set, diag, cs, n);
  for (int l = 0; l < n; ++l) {
    need_up[l] = !cs[l].up_held;
    need_lo[l] = !cs[l].lo_held;
    if (cs[l].up_held) {
      y[l] = cs[l].held->yup;
      yrup[l] = cs[l].held->yrup;
    } else {
      upper_start(in, k[l], y[l], yrup[l]);
    }
    if (cs[l].lo_held) {
      ylo[l] = cs[l].held->ylo;
      yrlo[l] = cs[l].held->yrlo;
    } else {
      lower_start(*ws[l], sub, ylo[l], yrlo[l]);
    }
  }
  kogprop_lanes(set, ws, k, need_up, n, 0, sub.lsrc, y, yrup, sub);
  kogprop_lanes(set, ws, k, need_lo, n, sub.nsub - 1, sub.lsrc, ylo, yrlo, sub);
  for (int l = 0; l < n; ++l)
    psv_store(in, *ws[l], *diag[l], k[l], cref[l], cs[l], y[l], yrup[l], ylo[l], yrlo[l]);

  // Source level of every lane side by side (the idle lanes solve lane 0's system again).
  cplx x[PSV_LANES_MAX][6 * NSRC];
  const cplx* pu[PSV_LANES_MAX];
  const cplx* pl[PSV_LANES_MAX];
  cplx* px[PSV_LANES_MAX];
  for (int l = 0; l < w; ++l) {
    const int s = l < n ? l : 0;
    if (l < n) source_jumps(in, k[l], x[l]);
    pu[l] = y[s].data();
    pl[l] = ylo[s].data();
    px[l] = x[s];
  }
  alignas(64) double ub[2 * 18 * PSV_LANES_MAX], lb[2 * 18 * PSV_LANES_MAX],
      xb[2 * 6 * NSRC * PSV_LANES_MAX];
  to_lane_block(pu, 18, w, ub);
  to_lane_block(pl, 18, w, lb);
  to_lane_block(px, 6 * NSRC, w, xb);
  const unsigned ok = solve_source_level_lanes(set, ub, lb, xb);
  cplx idle[6 * NSRC];
  for (int l = 0; l < w; ++l) px[l] = l < n ? x[l] : idle;
  from_lane_block(xb, 6 * NSRC, w, px);
  for (int l = 0; l < n; ++l) {
    if (!(ok >> l & 1u)) {
      diag[l]->warning(std::string(" ") + msg::WARN_KOGPSV);
      continue;
    }
    psv_receivers(in, ws[l]->lanes, k[l], yrup[l], yrlo[l], x[l], *kern[l]);
  }
}

}  // namespace tirax
