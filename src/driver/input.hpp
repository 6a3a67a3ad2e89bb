#pragma once
// Reading and checking the input file: run parameters and the earth-model profile.
//
// The file is free-format text. Lines whose first non-blank character is "#" are comments and
// may stand anywhere; lines that hold nothing but blanks are skipped as well. Every other line
// is a data line; the data lines are read in a fixed order (receiver depths, distances, source
// depths, time sampling, accuracy, gravity factor, output directory, three lines of file-name
// roots, number of profile lines, one line per profile point). On a data line the values are
// separated by blanks, tabs or one comma; texts are quoted with ' or " (a doubled quote stands
// for itself); an unquoted "/" ends the values of the line; surplus values are ignored.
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
