#include "spectra/cfft.hpp"

#include <cmath>
#include <utility>

namespace tirax {

void cfft(cplx* data, int nn, int isign) {
  // Bit-reversed reordering: element j goes to the index with its log2(nn) bits reversed.
  // Every pair (i, j) with i < j is swapped once.
  for (int i = 0, j = 0; i < nn; ++i) {
    if (i < j) std::swap(data[i], data[j]);
    int bit = nn >> 1;
    while (bit >= 1 && (j & bit)) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }

  // Danielson-Lanczos stages: blocks of length B = 2, 4, .., nn, half-length h.
  for (int B = 2; B <= nn; B *= 2) {
    const int h = B / 2;
    const double theta = TWO_PI_15_DIGITS / static_cast<double>(isign * B);
    const double sh = std::sin(0.5 * theta);
    const double wpr = -2.0 * sh * sh;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 0; m < h; ++m) {
      for (int b = 0; b < nn; b += B) {
        const int p = b + m;
        const int q = p + h;
        const double dr = data[q].real(), di = data[q].imag();
        const double tr = wr * dr - wi * di;
        const double ti = wr * di + wi * dr;
        data[q] = cplx(data[p].real() - tr, data[p].imag() - ti);
        data[p] = cplx(data[p].real() + tr, data[p].imag() + ti);
      }
      // Twiddle recurrence w := w + w * (wpr + i wpi), with the old real part in both updates.
      const double wtemp = wr;
      wr = wr + (wr * wpr - wi * wpi);
      wi = wi + (wi * wpr + wtemp * wpi);
    }
  }
}

}  // namespace tirax
