#include "common/fortran_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tirax::fmt {
namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string nonfinite(double v, int w) {
  if (std::isnan(v)) return right("NaN", w);
  const bool neg = v < 0;
  std::string s = neg ? "-Infinity" : "Infinity";
  if (static_cast<int>(s.size()) > w) s = neg ? "-Inf" : "Inf";
  return right(s, w);
}

// Drop the optional zero in front of the decimal point when the field is too narrow.
std::string fit_leading_zero(std::string s, int w) {
  if (static_cast<int>(s.size()) > w) {
    if (s.rfind("0.", 0) == 0) {
      s.erase(0, 1);
    } else if (s.rfind("-0.", 0) == 0) {
      s.erase(1, 1);
    }
  }
  return right(s, w);
}

std::string exponential(double v, int w, int d, char letter) {
  if (!std::isfinite(v)) return nonfinite(v, w);
  if (d < 1) return stars(w);
  const bool neg = std::signbit(v);
  int exp10 = 0;
  std::string digits;
  if (v == 0.0) {
    digits.assign(static_cast<std::size_t>(d), '0');
  } else {
    // printf gives the correctly rounded d.ddd...e+XX; 0.dddd x 10^(XX+1) is the same digits.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(v));
    const char* p = buf;
    digits.push_back(*p++);
    if (*p == '.') ++p;
    while (*p != 'e') digits.push_back(*p++);
    ++p;  // 'e'
    exp10 = std::atoi(p) + 1;
  }
  std::string s = neg ? "-0." : "0.";
  s += digits;
  const int ae = std::abs(exp10);
  char ebuf[16];
  if (ae <= 99) {
    std::snprintf(ebuf, sizeof ebuf, "%c%c%02d", letter, exp10 < 0 ? '-' : '+', ae);
  } else {
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", exp10 < 0 ? '-' : '+', ae);
  }
  s += ebuf;
  return fit_leading_zero(s, w);
}

}  // namespace

std::string I(long long v, int w) { return right(std::to_string(v), w); }

std::string F(double v, int w, int d) {
  if (!std::isfinite(v)) return nonfinite(v, w);
  if (std::fabs(v) >= 1e300) return stars(w);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d < 0 ? 0 : d, v);
  return fit_leading_zero(buf, w);
}

std::string E(double v, int w, int d) { return exponential(v, w, d, 'E'); }
std::string D(double v, int w, int d) { return exponential(v, w, d, 'D'); }

std::string A(const std::string& text, int w) {
  std::string s = text.substr(0, static_cast<std::size_t>(w));
  s.resize(static_cast<std::size_t>(w), ' ');
  return s;
}

std::string free_real(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace tirax::fmt
