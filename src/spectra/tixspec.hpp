#pragma once
// Frequency-loop driver: time series of one sub-profile of distances.
#include "common/context.hpp"

namespace tirax {

// Fills ctx.grn for distances ir1..ir2 (0-based, inclusive) with the packed time series
// (sample n is the real part of slot (n+1)/2 for odd n, the imaginary part of slot n/2 for
// even n). isp is the 1-based sub-profile number (printed only).
void tixspec(SpectralContext& ctx, int isp, int ir1, int ir2, int nt, double dt, double accuracy);

}  // namespace tirax
