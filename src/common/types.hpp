#pragma once
// Fundamental types, build-time limits and physical constants shared by all subsystems.
#include <array>
#include <complex>
#include <numbers>

namespace tirax {

// What one wavenumber integration computes, and with which moduli. The frequency loop asks for
// the coseismic response (the elastic moduli whatever s is, and no half-space add-back), the
// relaxed steady state at s = 0, and the response at a complex frequency s; the last two take
// the complex moduli at s. The values are the integer run modes -1, 0 and 1 of the algorithm's
// description.
enum class RunMode : int { coseismic = -1, relaxed = 0, transient = 1 };

using cplx = std::complex<double>;

// ---- Build-time limits -------------------------------------------------------------------
inline constexpr int NRMAX = 401;     // distances
inline constexpr int NZSMAX = 50;     // source depths
inline constexpr int LMAX = 100;      // profile lines and model layers (half-space included)
inline constexpr int NSUBMAX = LMAX + 2;  // sublayers: model layers + receiver + source
inline constexpr int NFMAX = 1024;    // frequency slots
inline constexpr int NTMAX = 2 * NFMAX;   // time samples that fit into the packed buffer
inline constexpr int NSLOT = NFMAX + 2;   // slots -1 .. NFMAX of the Green's-function buffer
inline constexpr int LINEMAX = 180;   // characters per input line
inline constexpr int NAMEMAX = 80;    // characters per file name, directory, file-name root
inline constexpr int NSRC = 4;        // source types
inline constexpr int NCOMP = 14;      // components

// ---- Physical and numerical constants ------------------------------------------------------
inline constexpr double G0 = 9.82;                  // gravity [m/s^2]
inline constexpr double FOURPIG = 8.38579e-10;      // 4*pi*G [SI]
inline constexpr double RHO_WATER = 1000.0;         // surface water load [kg/m^3]
inline constexpr double FREE_AIR = 3.0827185685135774e-06;  // free-air gradient [1/s^2]

// ---- pi and 2 pi -----------------------------------------------------------------------------
// The numerics use four spellings with distinct roles; the results depend on the exact digits
// of each, so every use goes through one of these names and no literal is retyped.
//
// 2 pi written with 15 significant digits (the last one rounded): the spectral sampling (the
// damping sigma = 2 pi df, the complex frequencies sigma + i 2 pi j df, the wavenumber limit
// 4 pi/rc), the twiddle factors of the FFT and the period of the phase reduction in the
// polynomial approximations of J0 and J1.
inline constexpr double TWO_PI_15_DIGITS = 6.28318530717959;
// 2 pi with 15 significant digits and the last one truncated: the normalisation 1/(2 pi) of
// the source jump vectors.
inline constexpr double TWO_PI_JUMP_TRUNCATED = 6.28318530717958;
// 2 pi to full double precision (6.283185307179586): the closed-form point source (the
// 1/(2 pi) of its potencies and the dip in radians) and, in the accurate mode's time transform,
// the true period 2 pi/w_1 of the frequency samples w_j = TWO_PI_15_DIGITS j df.
inline constexpr double TWO_PI_DOUBLE = 2.0 * std::numbers::pi;
// pi to full double precision: the phases x - (2n + 1) pi/4 and the amplitude sqrt(2/(pi x))
// of the large-argument forms of the Bessel functions beyond their table.
inline constexpr double PI_BESSEL_ASYMPTOTIC = std::numbers::pi;

// ---- Source types (index t = 0..3) and components (index c = 0..13) -----------------------
enum SourceType : int { EXPLOSION = 0, STRIKE_SLIP = 1, DIP_SLIP = 2, CLVD = 3 };
enum Component : int {
  UZ = 0, UR, UT, SZZ, SRR, STT, SZR, SRT, STZ, TR, TT, ROT, GD, GR
};

inline constexpr std::array<const char*, NSRC> SRCNAME = {
    "explosion (M11=M22=M33=1*kappa)", "strike-slip (M12=M21=1*mue)",
    "dip-slip (M13=M31=1*mue)", "clvd (M33=1*mue, M11=M22=-M33/2)"};
inline constexpr std::array<const char*, NSRC> SRCEXT = {".ep", ".ss", ".ds", ".cl"};
inline constexpr std::array<const char*, NCOMP> COMPNAME = {
    "Uz (vertical displacement)", "Ur (radial displacement)",
    "Ut (tangential displacement)", "Szz (linear stress)",
    "Srr (linear stress)", "Stt (linear stress)",
    "Szr (shear stress)", "Srt (shear stress)",
    "Stz (shear stress)", "Tr (tilt -dUr/dz)",
    "Tt (tilt -dUt/dz)", "Rot (rotation ar. z-axis)",
    "Gd (geoid changes)", "Gr (gravity changes)"};

// Azimuthal order and sign factor of each source type.
inline constexpr std::array<int, NSRC> SRCORDER = {0, 2, 1, 0};
inline constexpr std::array<double, NSRC> SRCSIGN = {1.0, -1.0, 1.0, 1.0};

// Which (source type, component) pairs are computed and written: everything except
// Ut, Srt, Stz, Tt and Rot of the two axially symmetric sources (explosion and clvd).
constexpr bool compsel(int t, int c) {
  if (t == EXPLOSION || t == CLVD)
    return !(c == UT || c == SRT || c == STZ || c == TT || c == ROT);
  return true;
}
// Components Uz .. Tr (c < 10) enter the binary collection file.
inline constexpr int NCOMP_COLLECTION = 10;

}  // namespace tirax
