// The per-sample cache of frequency-independent kernel parts gives the bits of the plain
// evaluation: over geometries that hold different parts (upper solution, lower solution,
// single layer matrices, reference kernels), a sequence of frequencies that returns to earlier
// ones, the coseismic moduli in between, and a change of the wavenumber grid.
#include <gtest/gtest.h>

#include <cstring>

#include "kernels/kernel_case.hpp"

namespace tirax {
namespace {

using testing::KernelSetup;
using testing::LayerSpec;
using testing::make_workspace;

struct Geometry {
  const char* name;
  std::vector<LayerSpec> layers;
  double zrec, zs;
  int surfwater;
};

const LayerSpec ELASTIC1{4000.0, 5200.0, 3000.0, 2600.0};
const LayerSpec ELASTIC2{6000.0, 6400.0, 3700.0, 2900.0};
const LayerSpec BURGERS{5000.0, 6000.0, 3450.0, 2800.0, 5.0e17, 2.0e18, 0.4};
const LayerSpec MAXWELL_HS{0.0, 7900.0, 4500.0, 3300.0, 0.0, 5.0e18, 1.0};
const LayerSpec ELASTIC_HS{0.0, 7900.0, 4500.0, 3300.0};

std::vector<Geometry> geometries() {
  return {
      {"elastic above the source, viscous below", {ELASTIC1, ELASTIC2, MAXWELL_HS}, 0.0, 2500.0, 1},
      {"receiver at depth below the source", {ELASTIC1, ELASTIC2, MAXWELL_HS}, 7000.0, 2500.0, 1},
      {"viscous layer above the source", {ELASTIC1, BURGERS, ELASTIC2, MAXWELL_HS}, 0.0, 12000.0, 0},
      {"receiver in the viscous layer", {ELASTIC1, BURGERS, ELASTIC2, MAXWELL_HS}, 6000.0, 2000.0, 0},
      {"all elastic from the source down", {BURGERS, ELASTIC1, ELASTIC_HS}, 2000.0, 7000.0, 1},
      {"source in the half-space", {ELASTIC1, BURGERS, MAXWELL_HS}, 0.0, 12000.0, 1},
  };
}

bool same_bits(const Kern& a, const Kern& b) { return std::memcmp(&a, &b, sizeof(Kern)) == 0; }

TEST(KernelCache, CachedKernelsAreTheBitsOfThePlainEvaluation) {
  // (mode, s): relaxing frequencies, the coseismic moduli, and returns to earlier frequencies
  constexpr RunMode C = RunMode::coseismic, R = RunMode::relaxed, T = RunMode::transient;
  const std::vector<std::pair<RunMode, cplx>> freqs = {
      {T, cplx(2.0e-9, 1.0e-9)}, {T, cplx(2.0e-9, 3.0e-8)}, {C, cplx(0.0, 0.0)},
      {T, cplx(2.0e-9, 1.0e-9)}, {R, cplx(0.0, 0.0)},       {T, cplx(2.0e-9, 3.0e-8)}};
  auto cache = std::make_unique<KernelCache>();
  for (const Geometry& g : geometries()) {
    for (double gfactor : {1.0, 0.0}) {
      // two wavenumber grids: the same sample index stands for another k on the second
      for (double dk : {2.0e-6, 3.1e-6}) {
        long held = 0;
        for (const auto& [mode, s] : freqs) {
          KernelSetup plain(g.layers, g.zrec, g.zs, s, gfactor, g.surfwater, mode);
          KernelSetup cached(g.layers, g.zrec, g.zs, s, gfactor, g.surfwater, mode);
          cache->prepare(cached.input(), cached.la_ref(), cached.mu_ref(), 400);
          held = cache->capacity();
          for (long i = 1; i <= 400; ++i) {
            // a fine grid at small k (buoyancy) and a geometric tail up to k = 0.1/m
            const double k = i <= 200 ? i * dk : 200 * dk * std::pow(1.04, i - 200);
            Kern want, got;
            tixkern(plain.input(), *plain.ws, plain.diag, k, plain.la_ref(), plain.mu_ref(), want);
            tixkern(cached.input(), *cached.ws, cached.diag, k, cached.la_ref(), cached.mu_ref(),
                    got, KernelCacheRef{cache.get(), i});
            ASSERT_TRUE(same_bits(want, got))
                << g.name << ", gfactor " << gfactor << ", dk " << dk << ", mode "
                << static_cast<int>(mode) << ", s " << s << ", sample " << i << ", k " << k;
          }
          // the parts were stored (and so read at the next frequency with the same tag)
          if (cache->upper_cacheable()) {
            EXPECT_EQ(cache->sample(400).tag_up, cache->tag_up());
          }
          if (cache->lower_cacheable()) {
            EXPECT_EQ(cache->sample(400).tag_lo, cache->tag_lo());
          }
          if (cache->ref_cacheable()) {
            EXPECT_EQ(cache->sample(400).tag_ref, cache->tag_ref());
          }
          EXPECT_EQ(plain.diag.nwarn, cached.diag.nwarn);
          EXPECT_EQ(plain.out.str(), cached.out.str());
        }
        EXPECT_GE(held, 400) << g.name;
      }
    }
  }
}

TEST(KernelCache, HoldsOnlyWhatTheFrequencyLeavesUnchanged) {
  const cplx s(2.0e-9, 1.0e-9);
  KernelCache cache;
  // elastic above the source: the upper solution; elastic receiver layer: reference kernels;
  // below the source the elastic layer's matrices, not those of the Maxwell half-space
  KernelSetup a({ELASTIC1, ELASTIC2, MAXWELL_HS}, 0.0, 2500.0, s, 1.0);
  cache.prepare(a.input(), a.la_ref(), a.mu_ref(), 1);
  EXPECT_TRUE(cache.upper_cacheable());
  EXPECT_FALSE(cache.lower_cacheable());
  EXPECT_TRUE(cache.ref_cacheable());
  for (int i = 0; i < a.sub.nsub; ++i)
    EXPECT_EQ(cache.slot(i) >= 0, i >= a.sub.lsrc && a.model.elastic[a.sub.lsub[i]]) << i;
  // a viscous layer above the source: single matrices of the elastic sublayers above
  KernelSetup b({ELASTIC1, BURGERS, ELASTIC2, MAXWELL_HS}, 6000.0, 12000.0, s, 1.0);
  cache.prepare(b.input(), b.la_ref(), b.mu_ref(), 1);
  EXPECT_FALSE(cache.upper_cacheable());
  EXPECT_FALSE(cache.ref_cacheable());
  EXPECT_GE(cache.slot(0), 0);
  EXPECT_EQ(cache.slot(1), -1);
  // within the memory budget
  cache.prepare(b.input(), b.la_ref(), b.mu_ref(), 10000000);
  EXPECT_GT(cache.capacity(), 2000);
  EXPECT_LE(cache.capacity() * static_cast<long>(sizeof(KernelCache::Mats)),
            static_cast<long>(KernelCache::BUDGET_BYTES));
}

// The workspace keeps each layer's wavenumber-free buoyancy constants (moduli, density and
// gravity factor compared bit for bit): one workspace carried through every geometry, frequency,
// gravity factor and basis gives the bits of a fresh workspace at every evaluation.
TEST(KernelCache, ACarriedWorkspaceGivesTheBitsOfAFreshOne) {
  constexpr RunMode C = RunMode::coseismic, T = RunMode::transient;
  const std::vector<std::pair<RunMode, cplx>> freqs = {
      {T, cplx(2.0e-9, 1.0e-9)}, {C, cplx(0.0, 0.0)}, {T, cplx(2.0e-9, 3.0e-8)},
      {T, cplx(2.0e-9, 1.0e-9)}};
  auto carried = make_workspace();
  for (const Geometry& g : geometries())
    for (double gfactor : {1.0, 0.5})
      for (bool conditioned : {false, true})
        for (const auto& [mode, s] : freqs) {
          KernelSetup fresh(g.layers, g.zrec, g.zs, s, gfactor, g.surfwater, mode);
          fresh.conditioned = conditioned;
          for (double k : {2.0e-6, 3.0e-5, 2.0e-6, 4.0e-4}) {
            Kern want, got;
            fresh.ws = make_workspace();
            tixkern(fresh.input(), *fresh.ws, fresh.diag, k, fresh.la_ref(), fresh.mu_ref(), want);
            tixkern(fresh.input(), *carried, fresh.diag, k, fresh.la_ref(), fresh.mu_ref(), got);
            ASSERT_TRUE(same_bits(want, got)) << g.name << ", gfactor " << gfactor << ", s " << s
                                              << ", k " << k;
          }
        }
}

}  // namespace
}  // namespace tirax
