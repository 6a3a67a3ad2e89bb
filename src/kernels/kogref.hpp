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

}  // namespace tirax
