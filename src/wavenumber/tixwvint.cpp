#include "wavenumber/tixwvint.hpp"

namespace tirax {

// Placeholder until the integration is implemented: writes zeros into the slot.
void tixwvint(SpectralContext& ctx, int, int slot, int ir1, int ir2, cplx, int, int, double,
              double) {
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      for (int ir = ir1; ir <= ir2; ++ir) ctx.grn.at(slot, ir, c, t) = cplx(0.0, 0.0);
}

}  // namespace tirax
