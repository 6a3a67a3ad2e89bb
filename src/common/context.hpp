#pragma once
// What one spectral computation (one source depth, one sub-profile at a time) works on.
// Read-only run data are held by const reference; the mutable parts (workspace, buffer,
// diagnostics) belong to this computation alone, so independent source depths can later run on
// separate threads with separate contexts and give the same results as a serial run.
#include "common/diagnostics.hpp"
#include "common/state.hpp"

namespace tirax {

struct BesselTable;     // wavenumber/bessel.hpp
struct WvintWorkspace;  // wavenumber/tixwvint.hpp

struct SpectralContext {
  const RunParams& par;
  const LayerModel& model;
  const Sublayers& sub;
  const DepthGeometry& geo;
  const BesselTable& jtab;
  WvintWorkspace& ws;
  GreenBuffer& grn;
  Diagnostics& diag;
};

}  // namespace tirax
