#pragma once
// Reading and checking the input file: run parameters and the earth-model profile.
//
// The file is free-format text. Lines whose first non-blank character is "#" are comments and
// may stand anywhere; lines that hold nothing but blanks are skipped as well. Every other line
// is a data line; the data lines are read in a fixed order (receiver depths, distances, source
// depths, time sampling, accuracy, gravity factor, output directory, three lines of file-name
// roots, number of profile lines, one line per profile point). On a data line the values are
// separated by blanks, tabs or one comma; texts are quoted with ' or " (a doubled quote stands
// for itself); an unquoted "/" ends the values of the line. Only the values a line needs are
// read: whatever follows them is ignored unread.
//
// Lines may end with LF, CR LF or CR; a UTF-8 byte-order mark at the start is skipped. Besides
// the range checks of each value, inputs that would make the computation meaningless are
// rejected: a model layer without shear strength (a fluid half-space or a gradient layer fluid
// at both ends), a non-positive density, vp/vs above 1e6, a time window whose time step or
// frequencies are not ordinary numbers, depths beyond the Earth's radius, distance lists whose
// steps vanish in rounding, and geometries without a length scale for the wavenumber
// integration. The checks against the layer model (check_run) reject what would overflow in the
// computation: viscosities too large for the time window, contrasts between the layers, buoyancy
// modes that overflow across a layer, a source on a receiver in a viscoelastic layer.
//
// Fatal input problems throw TiraxError before anything is written. The first line of the
// message is the problem; the second names the input line (its number and text).
#include <iosfwd>
#include <string>

#include "common/state.hpp"

namespace tirax {

// Reads and checks all input from `in`; `name` is the input file name (kept in the result and
// shown in the table headers). All values are converted to SI units and adjusted.
RunParams read_input(std::istream& in, const std::string& name);

// Checks the model layers made from an accepted profile: every value finite and la, mu and
// rho positive. Reading guarantees this except where the interpolation between two profile
// points of huge values overflows; fatal (naming the 1-based model layer) otherwise.
void check_model_values(const LayerModel& model);

// A receiver on the source point (first distance 0, a receiver depth equal to a source depth)
// in a viscoelastic layer: the closed-form half-space terms have no value there. Fatal, naming
// the depth; checked after the model is built and before any output exists.
void check_singular_geometry(const RunParams& par, const LayerModel& model);

// Checks of the rheology against the time window: the complex shear modulus of every
// viscoelastic model layer must be a finite, non-zero number at every complex frequency the run
// can use (the arithmetic of the quotient overflows for windows too short for the viscosities).
// Fatal, naming the time-sampling line and the model layer.
void check_rheology_range(const RunParams& par, const Method& method, const LayerModel& model);

// With gravity: the buoyancy modes must not grow beyond exp(600) across any model layer (in the
// half-space down to the deepest receiver or source); the exponent is gfactor * rho g/K * z.
// Fatal, naming the gravity-factor line and the model layer.
void check_buoyancy_growth(const RunParams& par, const LayerModel& model);

// Contrasts between model layers: la, mu and rho may differ by a factor 1e100 at most, and
// with gravity the buoyancy wavenumbers rho g/K by a factor 1e6. Fatal, naming the two model
// layers (and the gravity-factor line).
void check_contrasts(const RunParams& par, const LayerModel& model);

// All checks of an accepted input against its layer model, in this order: check_model_values,
// check_contrasts, check_singular_geometry, check_rheology_range, check_buoyancy_growth.
// Called after the model listing and before any output file exists; `method` sets the complex
// frequencies of the run.
void check_run(const RunParams& par, const Method& method, const LayerModel& model);

// Opens the file (fatal if it cannot be opened), then read_input.
RunParams read_input_file(const std::string& path);

}  // namespace tirax
