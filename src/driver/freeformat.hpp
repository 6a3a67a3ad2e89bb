#pragma once
// The free-format reader of the input file: data lines (comments and blank lines skipped, line
// numbers kept for the messages), their values split in free format and converted by kind.
//
// Lines whose first non-blank character is "#" are comments and may stand anywhere; lines that
// hold nothing but blanks are skipped as well. On a data line the values are separated by
// blanks, tabs or one comma; texts are quoted with ' or " (a doubled quote stands for itself);
// an unquoted "/" ends the values of the line. Only the values a line needs are read: whatever
// follows them is ignored unread.
#include <cmath>
#include <istream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {

// One input file being read data line by data line. Keeps the number and text of the last
// line returned so that every message can point at it.
//
// Lines end with a line feed, a carriage return or both (CR LF). Only the space counts as a
// blank: a line whose first non-blank character is "#" is a comment (of any length) and a
// line of blanks only is skipped; a line that starts with a tab is a data line. A UTF-8
// byte-order mark at the very start of the file is skipped. At most LINEMAX + 1 characters of
// a data line are ever read, so a file without line ends (binary garbage, a device) cannot
// exhaust the memory: an over-long data line is rejected as soon as it is seen.
struct LineReader {
  std::istream& in;
  int lineno = 0;     // 1-based number of the last line read (comments included)
  std::string text;   // the last data line (its first LINEMAX + 1 characters when too long)

  // Next data line; false at the end of the file.
  bool next() {
    for (;;) {
      const Kind k = read_physical_line();
      if (k == Kind::End) return false;
      if (k == Kind::TooLong) fail(msg::ERR_LINE_LONG);
      if (k == Kind::Data) return true;
    }
  }

  [[noreturn]] void fail(const std::string& problem) const {
    throw input_line_error(problem, lineno, text);
  }

 private:
  enum class Kind { End, Skip, Data, TooLong };
  using traits = std::char_traits<char>;

  Kind read_physical_line();  // the next line of the file, classified
};

// One data line as read: where it stands in the file and its values, converted by kind. What
// the values mean is for the reader of the input (driver/input.cpp).
struct DataLine {
  int lineno = 0;
  std::string text;
  std::vector<std::string> written;  // the values as written, shown in messages
  std::vector<double> num;           // integers and reals, by position (0 for a text)
  std::vector<std::string> str;      // texts by position ("" for a number)

  int integer(std::size_t k) const { return static_cast<int>(num[k]); }
  double real(std::size_t k) const { return num[k]; }
  const std::string& text_value(std::size_t k) const { return str[k]; }

  [[noreturn]] void fail(const std::string& problem) const {
    throw input_line_error(problem, lineno, text);
  }
  // "value out of range" naming value k as written.
  [[noreturn]] void fail_range(std::size_t k) const {
    fail(std::string(msg::ERR_NOT_FINITE) + written[k] + "\" (value " + std::to_string(k + 1) +
         ")");
  }
  // A value in km (or days) times its unit factor; the product must still be a finite number
  // (1e306 km is a finite input but not a finite length in metres).
  double scaled(std::size_t k, double factor) const {
    const double v = num[k] * factor;
    if (!std::isfinite(v)) fail_range(k);
    return v;
  }
};

// Reads the next data line with one value per character of `kinds` ('i' integer, 'r' real,
// 't' text), in that order. Fatal at the end of the file (`what` describes the line expected),
// for too few values and for a value that cannot be read as its kind.
DataLine read_line(LineReader& rd, const char* kinds, const std::string& what);

}  // namespace tirax
