#include "spectra/tixspec.hpp"

namespace tirax {

// Stand-in until the spectral synthesis lands: leaves the buffer as cleared by the caller.
void tixspec(SpectralContext&, int, int, int, int, double, double) {}

}  // namespace tirax
