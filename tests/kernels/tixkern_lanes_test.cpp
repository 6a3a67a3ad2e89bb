// Kernels at several wavenumbers side by side (tixkern_lanes) give, lane by lane, the bits and
// the warnings of tixkern one wavenumber after the other: on geometries that propagate above and
// below the source, with and without buoyancy, with a cache that holds different parts, in
// batches of every size, and where systems are singular in some lanes only.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/messages.hpp"
#include "kernels/kernel_case.hpp"
#include "kernels/psv_lanes.hpp"

namespace tirax {
namespace {

using testing::KernelSetup;
using testing::LayerSpec;
using testing::make_workspace;

const LayerSpec ELASTIC1{4000.0, 5200.0, 3000.0, 2600.0};
const LayerSpec ELASTIC2{6000.0, 6400.0, 3700.0, 2900.0};
const LayerSpec BURGERS{5000.0, 6000.0, 3450.0, 2800.0, 5.0e17, 2.0e18, 0.4};
const LayerSpec MAXWELL_HS{0.0, 7900.0, 4500.0, 3300.0, 0.0, 5.0e18, 1.0};
const LayerSpec ELASTIC_HS{0.0, 7900.0, 4500.0, 3300.0};
const LayerSpec FLUID{4000.0, 1500.0, 0.0, 1000.0};
const LayerSpec FLUID_HS{0.0, 1500.0, 0.0, 1000.0};

struct Geometry {
  const char* name;
  std::vector<LayerSpec> layers;
  double zrec, zs;
  int surfwater;
};

std::vector<Geometry> geometries() {
  return {
      {"receiver at the surface", {ELASTIC1, ELASTIC2, MAXWELL_HS}, 0.0, 2500.0, 1},
      {"receiver below the source", {ELASTIC1, BURGERS, ELASTIC2, MAXWELL_HS}, 6000.0, 2000.0, 0},
      {"viscous layer above the source", {ELASTIC1, BURGERS, ELASTIC2, MAXWELL_HS}, 0.0, 12000.0,
       0},
      {"receiver at the source level", {ELASTIC1, BURGERS, MAXWELL_HS}, 15000.0, 15000.0, 1},
      {"source in the top layer, elastic below", {BURGERS, ELASTIC1, ELASTIC_HS}, 2000.0, 700.0, 1},
      {"source in the half-space", {ELASTIC1, BURGERS, MAXWELL_HS}, 0.0, 12000.0, 1},
      // singular layer inverses and source systems (fluid layers), each lane on its own
      {"fluid layers", {ELASTIC1, FLUID, FLUID_HS}, 3000.0, 4500.0, 1},
      // a fluid reference medium: the reference system is singular as well
      {"fluid receiver layer", {ELASTIC1, FLUID, FLUID_HS}, 5000.0, 6500.0, 1},
  };
}

// The wavenumbers of one run: a fine stretch and a geometric tail, as the integration samples.
std::vector<double> wavenumbers() {
  std::vector<double> k;
  for (int i = 1; i <= 40; ++i) k.push_back(i * 3.0e-6);
  for (double x = 1.2e-4; x < 0.3; x *= 1.3) k.push_back(x);
  return k;
}

struct Lanes {
  std::vector<std::unique_ptr<KernelWorkspace>> ws;
  std::ostringstream out[PSV_LANES_MAX];
  Diagnostics diag[PSV_LANES_MAX];
  explicit Lanes(LaneSet set) {
    for (int l = 0; l < PSV_LANES_MAX; ++l) {
      ws.push_back(make_workspace());
      ws.back()->lanes = set;
      diag[l].out = &out[l];
    }
  }
};

TEST(TixkernLanes, EveryLaneIsTheBitsAndWarningsOfTixkern) {
  constexpr RunMode T = RunMode::transient, C = RunMode::coseismic;
  // frequencies of one integration after the other: the cache is filled, read, and read again
  // after the coseismic moduli
  const std::pair<RunMode, cplx> freqs[] = {
      {T, cplx(2.0e-9, 1.0e-9)}, {T, cplx(2.0e-9, 3.0e-8)}, {C, cplx(0.0, 0.0)},
      {T, cplx(2.0e-9, 1.0e-9)}};
  int tested = 0;
  for (LaneSet set : {LaneSet::avx2, LaneSet::avx512}) {
    if (!lane_set_available(set)) continue;
    const int w = psv_lanes(set);
    for (const Geometry& g : geometries())
      for (double gfactor : {1.0, 0.0}) {
        auto cache_one = std::make_unique<KernelCache>();
        auto cache_lanes = std::make_unique<KernelCache>();
        for (const auto& [mode, s] : freqs) {
          KernelSetup one(g.layers, g.zrec, g.zs, s, gfactor, g.surfwater, mode);
          one.ws->lanes = set;
          Lanes lanes(set);
          const KernelInput in = one.input();
          const std::vector<double> ks = wavenumbers();
          cache_one->prepare(in, one.la_ref(), one.mu_ref(), static_cast<long>(ks.size()));
          cache_lanes->prepare(in, one.la_ref(), one.mu_ref(), static_cast<long>(ks.size()));
          std::string want_out, got_out;
          // batches of 1, 2, .., w wavenumbers in turn
          for (std::size_t i = 0, n = 1; i < ks.size(); i += n, n = n % w + 1) {
            const int m = static_cast<int>(std::min(n, ks.size() - i));
            Kern got[PSV_LANES_MAX];
            KernelWorkspace* pws[PSV_LANES_MAX];
            Diagnostics* pdiag[PSV_LANES_MAX];
            Kern* pkern[PSV_LANES_MAX];
            KernelCacheRef cref[PSV_LANES_MAX];
            for (int l = 0; l < m; ++l) {
              pws[l] = lanes.ws[l].get();
              pdiag[l] = &lanes.diag[l];
              pkern[l] = &got[l];
              cref[l] = KernelCacheRef{cache_lanes.get(), static_cast<long>(i + l)};
            }
            tixkern_lanes(in, pws, pdiag, m, &ks[i], one.la_ref(), one.mu_ref(), pkern, cref);
            for (int l = 0; l < m; ++l) {
              Kern want;
              const int before = one.diag.nwarn;
              tixkern(in, *one.ws, one.diag, ks[i + l], one.la_ref(), one.mu_ref(), want,
                      KernelCacheRef{cache_one.get(), static_cast<long>(i + l)});
              ASSERT_EQ(std::memcmp(&want, &got[l], sizeof(Kern)), 0)
                  << g.name << ", gfactor " << gfactor << ", s " << s << ", lanes " << w
                  << ", batch of " << m << ", lane " << l << ", k " << ks[i + l];
              ASSERT_EQ(lanes.diag[l].nwarn, one.diag.nwarn - before) << g.name;
              got_out += lanes.out[l].str();
              lanes.out[l].str("");
              lanes.diag[l].nwarn = 0;
              ++tested;
            }
          }
          EXPECT_EQ(got_out, one.out.str()) << g.name;
          if (std::string(g.name) == "fluid receiver layer") {
            EXPECT_NE(got_out.find(msg::WARN_KOGREF), std::string::npos);
          }
          if (std::string(g.name) == "fluid layers") {
            EXPECT_NE(got_out.find(msg::WARN_KOGPSV), std::string::npos);
            // (the layer inverses of a fluid are singular with buoyancy only)
            if (gfactor > 0) {
              EXPECT_NE(got_out.find(msg::WARN_KOGMATIV), std::string::npos);
            }
          }
        }
      }
  }
  if (tested == 0) GTEST_SKIP() << "no AVX2 on this machine";
}

}  // namespace
}  // namespace tirax
