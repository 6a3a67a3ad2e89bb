#pragma once
// Reading and checking the input file: run parameters and the earth-model profile.
//
// The file is free-format text (driver/freeformat.hpp reads it). Lines whose first non-blank
// character is "#" are comments and may stand anywhere; lines that hold nothing but blanks are
// skipped as well. Every other line is a data line; the data lines are read in a fixed order
// (receiver depths, distances, source depths, time sampling, accuracy, gravity factor, output
// directory, three lines of file-name roots, number of profile lines, one line per profile
// point). On a data line the values are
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
// integration. The checks of a run against its layer model (check_run, driver/setup.hpp) live
// next to what they protect: model/feasibility.hpp, spectra/feasibility.hpp and
// wavenumber/feasibility.hpp.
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

// Opens the file (fatal if it cannot be opened), then read_input.
RunParams read_input_file(const std::string& path);

}  // namespace tirax
