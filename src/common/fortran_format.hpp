#pragma once
// Fortran-style edit descriptors for console lines and output tables. Every field is
// right-aligned in exactly w columns:
//   I(v, w)     integer
//   F(v, w, d)  fixed point with d decimals            F10.4 of 1     -> "    1.0000"
//   E(v, w, d)  0.ddddE+xx, d significant digits        E14.6 of 2500  -> "  0.250000E+04"
//   D(v, w, d)  the same with the letter D              D14.6 of 2500  -> "  0.250000D+04"
// An exponent beyond 99 (either sign) takes three digits and drops the letter: 0.100000+100.
// Rounding is the correctly rounded decimal value of the binary double.
// When the field is one column short, the optional leading zero of "0." is dropped
// (".123457E-10"), as Fortran does.
// Values that do not fit: the field is filled with w asterisks.
// Values that are not finite: "NaN", "Infinity" / "-Infinity" (or "Inf" / "-Inf" when the
// field is narrower), right-aligned; asterisks when even that does not fit.
#include <string>

namespace tirax::fmt {

std::string I(long long v, int w);
std::string F(double v, int w, int d);
std::string E(double v, int w, int d);
std::string D(double v, int w, int d);
// Text field: the text followed by blanks up to w characters (cut at w when longer).
std::string A(const std::string& text, int w);
// Free-format number for console lines: the shortest text that reads back as the same double.
std::string free_real(double v);

}  // namespace tirax::fmt
