// Accuracy settings far below the usual ones, through the whole chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "spectra/model_run.hpp"

namespace tirax {
namespace {

using testing::ModelRun;

// A homogeneous elastic half-space with gravity, receivers at the surface, a source at 5 km
// and distances 20..60 km (one sub-profile). At accuracy 1e-6 the step refinement cannot
// converge before the integration of a halved step would be cut by the sample limit: it must
// stop there with the accuracy warning (once per refinement) and keep the sums whole, not halve
// on into steps whose integration ends below the wavenumbers that carry the field (which gave
// values a million times too small). The values are those of accuracy 0.01; that run is itself
// good to a few units of 1e-5 here, hence the tolerance.
TEST(AccuracySettingSlow, SmallAccuracyNeverCutsTheIntegration) {
  const std::vector<std::string> profile = {"0.0 5.8 3.35 2700.0 0.0 0.0 1.0",
                                            "40.0 5.8 3.35 2700.0 0.0 0.0 1.0"};
  ModelRun fine("9 20.0 60.0 1.0", 0.0, 5.0, 1, 100.0, 1.0, profile, 1e-6);
  ModelRun coarse("9 20.0 60.0 1.0", 0.0, 5.0, 1, 100.0, 1.0, profile, 0.01);
  EXPECT_EQ(fine.diag.nwarn, 2);
  EXPECT_EQ(coarse.diag.nwarn, 0);
  for (int t = 0; t < NSRC; ++t)
    for (int c : {TR, TT, GD, GR}) {
      if (!compsel(t, c)) continue;
      double vmax = 0;
      for (int ir = 0; ir < coarse.par.nr; ++ir)
        vmax = std::max(vmax, std::abs(coarse.sample(1, ir, c, t)));
      ASSERT_GT(vmax, 0.0);
      for (int ir = 0; ir < coarse.par.nr; ++ir)
        EXPECT_NEAR(fine.sample(1, ir, c, t), coarse.sample(1, ir, c, t), 1e-4 * vmax)
            << "src " << t << " comp " << c << " ir " << ir;
    }
}

}  // namespace
}  // namespace tirax
