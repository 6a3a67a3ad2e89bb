#pragma once
// In-place radix-2 complex FFT without normalisation.
#include "common/types.hpp"

namespace tirax {

// data[0..nn-1] (nn a power of two) becomes out(k) = sum_j data(j) exp(isign * 2 pi i j k / nn),
// k = 0..nn-1, isign = +1 or -1. The twiddle factors of each stage come from a recurrence
// started with the 15-digit 2 pi (TWO_PI_15_DIGITS), so each stage evaluates the sine only twice.
void cfft(cplx* data, int nn, int isign);

}  // namespace tirax
