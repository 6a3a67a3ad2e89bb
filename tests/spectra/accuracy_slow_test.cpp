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

// The same half-space without gravity: the reduced displacement and stress fields are rounding
// noise of the subtracted closed form (the layered and the reference kernels are one medium),
// so their refinement could never pass its test. Counted as converged, they neither warn nor
// drive the step down towards the sample limit: at accuracy 1e-4 the geoid, gravity and tilt
// lines equal those of accuracy 0.01 to the six digits the tables print (before, with the step
// halved down to the limit and the integration cut below the field's wavenumbers, they came
// out 10 to 50 times too small, with 14 warnings at either accuracy).
TEST(AccuracySettingSlow, HalfSpaceWithoutGravityConvergesAtEveryAccuracy) {
  const std::vector<std::string> profile = {"0.0 5.8 3.35 2700.0 0.0 0.0 1.0"};
  for (double zs : {5.0, 25.0}) {
    ModelRun fine("21 0.0 100.0 1.0", 0.0, zs, 1, 1.0, 0.0, profile, 1e-4);
    ModelRun usual("21 0.0 100.0 1.0", 0.0, zs, 1, 1.0, 0.0, profile, 0.01);
    EXPECT_EQ(fine.diag.nwarn, 0) << "zs " << zs;
    EXPECT_EQ(usual.diag.nwarn, 0) << "zs " << zs;
    for (int t = 0; t < NSRC; ++t)
      for (int c : {TR, TT, GD, GR}) {
        if (!compsel(t, c)) continue;
        double vmax = 0;
        for (int ir = 0; ir < usual.par.nr; ++ir)
          vmax = std::max(vmax, std::abs(usual.sample(1, ir, c, t)));
        // The explosion's and the clvd's gravity change vanish in a half-space without
        // buoyancy; only rounding noise is left there.
        if (vmax < 1e-25) continue;
        // The clvd's potential kernel times k tends to a non-zero value as k -> 0, and the
        // wavenumber grid (samples k = dk, 2 dk, ...) has no cell at the origin: its geoid
        // carries an offset of about that value times dk/2, the same at every distance, which
        // the finer step of the smaller accuracy shrinks (measured 6.5e-4 and 9.5e-4 of the
        // line's largest value at 0.01). Every other line is free of it.
        const double tol = (t == CLVD && c == GD) ? 2e-3 : 5e-6;
        for (int ir = 0; ir < usual.par.nr; ++ir)
          EXPECT_NEAR(fine.sample(1, ir, c, t), usual.sample(1, ir, c, t), tol * vmax)
              << "zs " << zs << " src " << t << " comp " << c << " ir " << ir;
      }
  }
}

}  // namespace
}  // namespace tirax
