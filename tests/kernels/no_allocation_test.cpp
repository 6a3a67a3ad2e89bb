// A kernel evaluation allocates nothing: every operator new of this test executable is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "kernels/kernel_case.hpp"

namespace {
std::atomic<long> g_allocations{0};
}

// The replacement pair allocates with malloc and releases with free; some builds cannot see
// that the two belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tirax {
namespace {

TEST(Tixkern, AllocatesNothingPerCall) {
  const std::vector<testing::LayerSpec> layers = {
      {2000.0, 5000.0, 2900.0, 2600.0},
      {3000.0, 6000.0, 3460.0, 2800.0, 0.0, 1.0e18, 1.0},
      {0.0, 7000.0, 4000.0, 3200.0}};
  for (double gf : {0.0, 1.0}) {
    testing::KernelSetup ks(layers, 1000.0, 3500.0, cplx(1.0e-9, 2.0e-9), gf);
    const KernelInput in = ks.input();
    Kern kern;
    const long before = g_allocations.load();
    for (double k : {1.0e-5, 1.0e-3, 0.1, 10.0})
      tixkern(in, *ks.ws, ks.diag, k, ks.la_ref(), ks.mu_ref(), kern);
    EXPECT_EQ(g_allocations.load() - before, 0) << "gfactor " << gf;
  }
  // the counter does see allocations
  const long before = g_allocations.load();
  auto probe = std::make_unique<Kern>();
  EXPECT_EQ(g_allocations.load() - before, 1);
}

}  // namespace
}  // namespace tirax
