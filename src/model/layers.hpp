#pragma once
// The layered earth model in three stages:
//   gradient layers  - pairs of consecutive profile points with increasing depth, parameters
//                      varying linearly inside; the last profile point is the half-space;
//   model layers     - homogeneous layers cut from the gradient layers (built once per run);
//   sublayers        - the model-layer interfaces plus the receiver and source depths split
//                      the depth axis; rebuilt for every (zrec, zs).
#include <array>
#include <iosfwd>

#include "common/state.hpp"

namespace tirax {

struct GradientLayer {
  double ztop = 0, zbot = 0;            // [m]; zbot unused for the half-space entry
  LayerParams top{};                    // parameters at ztop (LayerParam order)
  LayerParams bot{};                    // the same at zbot (unused for the half-space entry)
};

// ngrad entries, index 0..ngrad-1; entries 0..ngrad-2 are gradient layers, the last one the
// half-space.
struct GradientLayers {
  int ngrad = 0;
  std::array<GradientLayer, LMAX> g{};
};

GradientLayers build_gradient_layers(const RunParams& par);

// Cuts the gradient layers into homogeneous model layers so that neighbours differ by about
// 5 % in la, mu, rho and by about 25 % in etk, etm, alpha; sets the elastic flags and prints
// the listing (header line and one line per layer). Returns 0 when done, 1 when a 100th layer
// above the half-space would be needed (overflow; the model is then incomplete).
int discretize_model(const GradientLayers& g, LayerModel& model, std::ostream& listing);

// Sublayer stack for the receiver depth zrec and the source depth zs (both >= 0). The
// receiver and the source are always at the top of a sublayer (sub.lrec, sub.lsrc). A depth
// below zero is not found; its sublayer index is then -1.
void build_sublayers(const LayerModel& model, double zrec, double zs, Sublayers& sub);

}  // namespace tirax
