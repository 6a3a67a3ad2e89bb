#pragma once
// Data shared by the wavenumber-kernel routines: the kernel vector, the read-only inputs of one
// kernel evaluation and the fixed-size scratch storage, allocated once by the caller and reused
// for every wavenumber (nothing is allocated per call).
#include <array>

#include "common/diagnostics.hpp"
#include "common/state.hpp"
#include "kernels/cinv_lanes.hpp"

namespace tirax {

// Kernel vector. Index layout: [8*t + i], t = source type 0..3 (explosion, strike-slip,
// dip-slip, clvd), i = 0..7: U (vertical displacement), sigma (normal stress), V (P-SV
// horizontal displacement), tau (P-SV shear stress), W (SH displacement), T (SH shear stress),
// Phi (gravitational potential), g (dPhi/dz on the upper side of the receiver level).
using Kern = std::array<cplx, 32>;

// 6x6, 6x3, 3x3 and 2x2 complex matrices, column-major: entry (r, c) at [nrows*c + r].
using Mat6 = std::array<cplx, 36>;
using Mat63 = std::array<cplx, 18>;
using Mat3 = std::array<cplx, 9>;
using Mat2 = std::array<cplx, 4>;

// Everything one kernel evaluation reads. mod must hold the complex moduli of the current
// frequency and jumps the source vectors built from them.
struct KernelInput {
  const LayerModel& model;
  const Sublayers& sub;
  const Moduli& mod;
  const Jumps& jumps;
  double gfactor;  // scale of g0 in every buoyancy term (0: no buoyancy)
  double buoymax;  // largest buoyancy wavenumber rho*g0/(la + 2mu/3) of the profile [1/m]
  int surfwater;   // 0: surface condition with a water load of 1000 kg/m^3
  // Layer matrices in the conditioned buoyancy basis (LayerModes::conditioned) where the two
  // buoyancy exponents lie close together.
  bool conditioned_buoyancy = false;
};

// The part of a layer's buoyancy modes that depends on neither the wavenumber nor the depth
// (kogmodes): M = la + 2mu, L = la + mu and s, the square root of X = (rho g')^2/(2 kappa M)
// with kappa = la + 2mu/3, kept with the moduli, density and gravity factor they were formed
// from and reused while these are the same bits (the wavenumber samples of one frequency, the
// alternating wavenumbers of a benchmark).
struct BuoyancyConst {
  bool valid = false;
  cplx la, mu;
  double rho = 0.0, gfactor = 0.0;
  cplx M, L, s;
};

// Scratch storage of one kernel evaluation.
struct KernelWorkspace {
  // True when the buoyancy terms are dropped at the current wavenumber (set by tixkern).
  bool nogravity = false;
  // How the inverses of the layer matrices are computed (the same bits with every set).
  LaneSet lanes = best_lane_set();
  // P-SV layer matrices of sublayer i (0..nsub-1): psv_a[i] = E, psv_b[i] = E^-1, 6x6
  // column-major. Above the source (i < lsrc) A is taken at the bottom and B at the top of the
  // sublayer, from the source level down (i >= lsrc) A at the top and B at the bottom.
  // psv_b[nsub-1] (the half-space) is never needed: it holds the half-space matrix whose
  // elimination tests it for singularity.
  std::array<Mat6, NSUBMAX> psv_a, psv_b;
  // SH layer matrices, 2x2 column-major: sh_up[i] carries (W, T) from top to bottom of sublayer
  // i < lsrc, sh_lo[i] from bottom to top of sublayer lsrc <= i < nsub-1.
  std::array<Mat2, NSUBMAX> sh_up, sh_lo;
  // Reference half-space kernels (same layout as Kern; components 6 and 7 stay 0).
  Kern kernref{};
  // Per model layer: the wavenumber-free part of its buoyancy modes.
  std::array<BuoyancyConst, LMAX> buoy;
};

}  // namespace tirax
