#pragma once
// The state of a run, held in small structs that are passed by reference.
//
// Index convention: every index in the code is 0-based. Model layers l = 0..nlay-1 (layer 0 on
// top, layer nlay-1 the half-space), sublayers i = 0..nsub-1 (sublayer 0 starts at the surface,
// sublayer nsub-1 is the part inside the half-space), distances ir = 0..nr-1, source types
// t = 0..3 (explosion, strike-slip, dip-slip, clvd), components c = 0..13 (Uz .. Gr),
// kernel quantities i = 0..7. Frequency slots keep their physical numbering -1..NFMAX.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/method.hpp"
#include "common/types.hpp"

namespace tirax {

// The six material parameters of a layer, in the order of the model listing, the table
// headers and the records of the collection file: la, mu [Pa], rho [kg/m^3], etk, etm [Pa*s],
// alpha. ProfilePoint::params and LayerModel::FIELD below give them in this order; every
// routine that lists the parameters of a layer goes through them.
enum LayerParam : int { P_LA = 0, P_MU, P_RHO, P_ETK, P_ETM, P_ALPHA, NPARAM };
using LayerParams = std::array<double, NPARAM>;

// One line of the earth-model profile, in SI units after conversion.
struct ProfilePoint {
  double depth = 0, la = 0, mu = 0, rho = 0, etk = 0, etm = 0, alpha = 1;

  LayerParams params() const { return {la, mu, rho, etk, etm, alpha}; }
};

// An input line: its number in the file (comments counted) and its text, kept for the checks
// made after reading that name the line.
struct InputRef {
  int lineno = 0;
  std::string text;
};

// Run parameters read from the input file (SI units, after all adjustments).
struct RunParams {
  std::string inputfile;  // name as given (command line or prompt)
  // receiver depths
  double zrec1 = 0, zrec2 = 0, dzrec = 0;
  int nzrec = 0;
  int surfwater = 0;
  // distances
  int nr = 0;
  double r1 = 0, r2 = 0, samp_ratio = 1;
  std::array<double, NRMAX> r{};
  double dr1 = 0;  // smallest distance step
  // source depths
  int nzs = 0;
  double zs1 = 0, zs2 = 0, dzs = 0;
  // time sampling
  int nt = 0;
  double twindow = 0, dt = 0;
  double accuracy = 0.1, gfactor = 0;
  // output
  std::string outdir;                      // trailing blanks removed
  std::array<std::string, NCOMP> fileroot; // trailing blanks removed
  // profile
  int nprof = 0;
  std::vector<ProfilePoint> profile;
  double buoymax = 0;  // max over the profile of rho*g/(la + 2mu/3) [1/m]
  // Lines named by the checks made on the layer model.
  InputRef distance_line, time_line, gravity_line;

  double zrec(int i) const { return zrec1 + i * dzrec; }  // i = 0..nzrec-1
  double zs(int j) const { return zs1 + j * dzs; }        // j = 0..nzs-1
};

// Homogeneous model layers (index l = 0..nlay-1; the last one is the half-space, thick = 0).
struct LayerModel {
  int nlay = 0;
  std::array<double, LMAX> thick{}, la{}, mu{}, rho{}, etk{}, etm{}, alpha{};
  std::array<bool, LMAX> elastic{};

  // The parameter arrays in the LayerParam order.
  using Field = std::array<double, LMAX> LayerModel::*;
  static constexpr std::array<Field, NPARAM> FIELD = {&LayerModel::la,  &LayerModel::mu,
                                                      &LayerModel::rho, &LayerModel::etk,
                                                      &LayerModel::etm, &LayerModel::alpha};
  LayerParams params(int l) const {
    LayerParams x;
    for (int p = 0; p < NPARAM; ++p) x[p] = (this->*FIELD[p])[static_cast<std::size_t>(l)];
    return x;
  }
  void set_params(int l, const LayerParams& x) {
    for (int p = 0; p < NPARAM; ++p) (this->*FIELD[p])[static_cast<std::size_t>(l)] = x[p];
  }
};

// Computational sublayers for one (zrec, zs). hsub[nsub-1] = 0 (half-space part).
struct Sublayers {
  int nsub = 0;
  std::array<double, NSUBMAX> hsub{};  // thickness [m]
  std::array<double, NSUBMAX> zsub{};  // depth of the sublayer top below its model layer's top
  std::array<int, NSUBMAX> lsub{};     // model layer containing the sublayer
  int lsrc = 0;                        // sublayer whose top is the source depth
  int lrec = 0;                        // sublayer whose top is the receiver depth
};

// Complex moduli of every model layer for the current complex frequency.
struct Moduli {
  std::array<cplx, LMAX> la_c{}, mu_c{};
};

// Source discontinuity vectors: the jump of the 8 kernel quantities across the source level
// is J0 + k*J1. Index layout: [8*t + i], t = source type 0..3, i = kernel quantity 0..7
// (U, sigma, V, tau, W, T, Phi, g — the order of the kernel vector).
struct Jumps {
  std::array<cplx, 8 * NSRC> sjump0{}, sjump1{};  // actual model (source-layer moduli)
  std::array<cplx, 8 * NSRC> rjump0{}, rjump1{};  // reference half-space
};

// Per-source-depth geometry handed to the spectral driver and the wavenumber integration.
// rsmooth also sets the centre distance of a sub-profile and the sub-profile split; the taper
// of the integration is rsmooth, or rtaper for a method whose taper shrinks with the accuracy.
struct DepthGeometry {
  double zrec = 0, zs = 0;
  std::array<double, NRMAX> rsmooth{};  // smoothing length per distance [m]
  std::array<double, NRMAX> rweight{};  // convergence-norm weight per distance [m^2]
  std::array<double, NRMAX> rtaper{};   // taper length shrunk with the accuracy [m]
  // Length of the Gaussian taper of the wavenumber integration at distance ir [m].
  double taper(int ir, const Method& method) const {
    return method.shrunk_taper ? rtaper[ir] : rsmooth[ir];
  }
};

// Green's-function buffer.
// Index layout: slot fastest (slot -1 .. nslot-2 stored at slot+1), then distance ir
// (ir0..ir0+nr-1, stored at ir-ir0), then component c (0..13), then source type t (0..3):
//   flat = (slot + 1) + nslot * ((ir - ir0) + nr * (c + NCOMP * t)).
// The nslot slots of one (ir, c, t) are therefore one contiguous series. The buffer of a whole
// run holds every distance and all NSLOT slots (-1 .. NFMAX); a buffer that serves one
// sub-profile holds only its distances (ir0 = its first distance) and the slots it uses, and a
// buffer of finished time series only the packed slots, so that memory follows what is used.
struct GreenBuffer {
  int nr = 0;          // distances held
  int ir0 = 0;         // index of the first distance held
  int nslot = NSLOT;   // slots held: -1 .. nslot-2
  std::vector<cplx> data;

  void allocate(int nr_, int nslot_ = NSLOT, int ir0_ = 0) {
    nr = nr_;
    ir0 = ir0_;
    nslot = nslot_;
    data.assign(static_cast<std::size_t>(nslot) * nr * NCOMP * NSRC, cplx(0.0, 0.0));
  }
  // Makes room for slots up to `last_slot`, keeping the values of the slots held so far; the
  // new slots are zero. Nothing happens when they are there already.
  void ensure_slots(int last_slot) {
    if (last_slot + 2 <= nslot) return;
    const int grown = last_slot + 2;
    std::vector<cplx> next(static_cast<std::size_t>(grown) * nr * NCOMP * NSRC, cplx(0.0, 0.0));
    const std::size_t nseries = static_cast<std::size_t>(nr) * NCOMP * NSRC;
    for (std::size_t k = 0; k < nseries; ++k)
      for (int i = 0; i < nslot; ++i)
        next[k * static_cast<std::size_t>(grown) + i] = data[k * static_cast<std::size_t>(nslot) + i];
    data.swap(next);
    nslot = grown;
  }
  std::size_t index(int slot, int ir, int c, int t) const {
    return static_cast<std::size_t>(slot + 1) +
           static_cast<std::size_t>(nslot) *
               (static_cast<std::size_t>(ir - ir0) +
                static_cast<std::size_t>(nr) * (static_cast<std::size_t>(c) + NCOMP * t));
  }
  cplx& at(int slot, int ir, int c, int t) { return data[index(slot, ir, c, t)]; }
  const cplx& at(int slot, int ir, int c, int t) const { return data[index(slot, ir, c, t)]; }
  // Pointer to slot -1 of one series; its slots are reached through series_slot.
  cplx* series(int ir, int c, int t) { return &data[index(-1, ir, c, t)]; }
  const cplx* series(int ir, int c, int t) const { return &data[index(-1, ir, c, t)]; }
};

// Slot `slot` (-1 .. nslot-2) of a series of the buffer, given the pointer to its slot -1
// (GreenBuffer::series): the one place that knows the offset of the slot numbering.
inline cplx& series_slot(cplx* series, int slot) { return series[slot + 1]; }
inline const cplx& series_slot(const cplx* series, int slot) { return series[slot + 1]; }

}  // namespace tirax
