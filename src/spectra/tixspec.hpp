#pragma once
// Frequency-loop driver: time series of one sub-profile of distances.
#include <functional>

#include "common/context.hpp"

namespace tirax {

// Runs piece(i, c) for the n independent pieces i = 0..n-1 of a spectral computation (each
// writes its own slots of ctx.grn and nothing else the others read). With a task runner in ctx
// they may run concurrently: each piece gets a context of its own with the workspace of the
// thread that runs it and a console buffer and warning count of its own; the buffers are then
// appended to ctx's console in the order i = 0..n-1 and the warnings added, up to and including
// the first piece in that order that failed, whose failure is rethrown. So the console, the
// warnings and the failure are those of the pieces run one after another, as they are without a
// runner.
void run_independent(SpectralContext& ctx, int n,
                     const std::function<void(int, SpectralContext&)>& piece);

// Fills ctx.grn for distances ir1..ir2 (0-based, inclusive) with the packed time series
// (sample n is the real part of slot (n+1)/2 for odd n, the imaginary part of slot n/2 for
// even n). isp is the 1-based sub-profile number (printed only).
void tixspec(SpectralContext& ctx, int isp, int ir1, int ir2, int nt, double dt, double accuracy);

}  // namespace tirax
