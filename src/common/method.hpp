#pragma once
// The computing method of a run: the default method, or the accurate one that the command-line
// option --accurate selects. A run chooses one of the two objects below once, when it is set up
// (method_for), and hands it by reference to everything it computes; the parts that compute
// differently in the two methods consult it, and nothing else tells them apart.
//
// The accurate method removes the two biases of the default one that no accuracy setting
// reduces: the Gaussian taper of the wavenumber integration (some 4 to 11 % of the coseismic
// fields with the default taper length, a tenth of the source distance) and the damping of the
// time transform taken one transform step late (every postseismic value scaled by exp(pi/nf)).
#include "common/messages.hpp"
#include "common/types.hpp"

namespace tirax {

struct Method {
  // Real part sigma of the complex frequencies, in units of 2 pi df (df = 1/(2 nt dt)). The
  // periodic transform adds to every value the one a period T = 1/df later times
  // exp(-sigma T): the default 1 (exp(-2 pi)) leaves 2e-3 of the change of the series between
  // T and 1.5 T (a per cent where the relaxation is still under way at the end of the window);
  // the accurate 1.5 (3 pi) leaves 8e-5. Its price, the remaining truncation error amplified by
  // exp(sigma t) <= exp(3 pi/2) at the end of the window, stays small once the spectral tail is
  // added in closed form (exact_transform).
  double sigma_per_two_pi_df;
  // The taper of the wavenumber integration shrinks with the accuracy: 0.04 sqrt(accuracy) times
  // the source distance (driver/weights.hpp) instead of the smoothing length rsmooth.
  bool shrunk_taper;
  // Wavenumber integration: the cell at the origin [0, w0/2] as sample 0, and cubic in place of
  // linear interpolation in the Bessel table (wavenumber/wvint_core.hpp).
  bool origin_cell;
  bool cubic_bessel;
  // Wavenumber integration: the midpoint sums of the fine and the coarse grid meet at kf, where
  // the integrand still has its full slope f'(kf) (the gravity and potential kernels of m = 0
  // sources tend to finite values at k -> 0); the composite midpoint rule then errs by
  // (h^2 - dk^2)/24 f'(kf), which only halving dk reduces, by 4 each time. The accurate method
  // removes that term with f' from the last two fine samples (wavenumber/wvint_core.hpp).
  bool transition_slope;
  // Kernels: where the two buoyancy exponents of a layer lie close together (k above the
  // buoyancy wavenumber) the layer matrices use the conditioned basis (kernels/kogmat.hpp). The
  // plain basis shrinks two of its mechanical columns onto one gravity-free mode, and its
  // rounding errors grow like (k/kb)^2: with earth gravity the change of the kernels between
  // the elastic and a viscoelastic response takes errors of 1e-4..1e-3 of itself at k = 3e-4 ..
  // 3e-3 1/m (1e-12 without gravity), which the shrunk taper no longer suppresses.
  bool conditioned_buoyancy;
  // The low-frequency step refinement settles the step on the postseismic change itself and
  // keeps the finer of that step and the coseismic one (spectra/spectra_core.hpp).
  bool refine_on_change;
  // The time series by exact integration of the truncated inverse transform at every output
  // time, with the spectral tail in closed form, in place of the FFT, the rectangle rule and
  // linear resampling (spectra/time_transform.hpp).
  bool exact_transform;
  // Wavenumber integration: the large-wavenumber asymptote of the kernels, exp(-k|dz|) (d k +
  // c0 + c1/k + c2/k^2) per kernel entry, fitted to the kernels at four large wavenumbers, is
  // subtracted from every sample and its exact Hankel transforms are added to the sums in
  // closed form (wavenumber/asymptote.hpp). Where the receiver lies at or near the source depth, or near
  // the surface above a shallow source, that asymptote is what keeps the kernels from decaying
  // (the gravity and potential terms of the source, the source's own jump): without it the
  // integration runs until the shrunk taper ends it.
  bool subtract_asymptote;
  // Warn once per sub-profile when integrations were cut at the sample limit before their
  // convergence test passed (with the default taper the integrand has vanished long before).
  bool warn_cut_integrations;
  // Header line 5 of the tables, and the console line after the welcome banner (none: null).
  const char* header_subtracted;
  const char* console_note;

  // sigma for the frequency step df [Hz].
  double damping_sigma(double df) const { return sigma_per_two_pi_df * (TWO_PI_15_DIGITS * df); }
};

inline constexpr Method DEFAULT_METHOD = {
    1.0,   false, false, false, false, false, false, false, false, false, msg::HEADER_SUBTRACTED,
    nullptr};
inline constexpr Method ACCURATE_METHOD = {
    1.5,  true, true, true, true, true, true, true, true, true, msg::HEADER_SUBTRACTED_ACCURATE,
    msg::ACCURATE_MODE};

// The method of a run: the accurate one when asked for (--accurate), the default one otherwise.
inline const Method& method_for(bool accurate) { return accurate ? ACCURATE_METHOD : DEFAULT_METHOD; }

}  // namespace tirax
