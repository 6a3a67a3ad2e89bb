#pragma once
// Kernels of the homogeneous reference half-space (no gravity), P-SV and SH in one system
// with the state vector (U, sigma, V, tau, W, T).
#include "common/diagnostics.hpp"
#include "kernels/workspace.hpp"

namespace tirax {

// Writes components 0..5 of every source type of kernref for the source and receiver levels of
// sub (only hsub, lsrc and lrec are read) and the jumps rjump0 + k*rjump1. lanes: the
// instruction set of the propagation steps (the same bits with each).
void kogref(const Sublayers& sub, const Jumps& jumps, Diagnostics& diag, double k, cplx la,
            cplx mu, Kern& kernref, LaneSet lanes = LaneSet::scalar);

// kogref at the wavenumbers k[0..n-1] (n <= psv_lanes(set), psv_lanes.hpp) into kernref[l],
// warnings to diag[l]: the propagation and the source level side by side, every lane the bits
// and warnings of kogref. kernref[l] is written only where its system is regular.
void kogref_lanes(const Sublayers& sub, const Jumps& jumps, Diagnostics* const* diag,
                  const double* k, cplx la, cplx mu, Kern* const* kernref, int n, LaneSet set);

}  // namespace tirax
