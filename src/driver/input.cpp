#include "driver/input.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"
#include "model/layers.hpp"
#include "model/rheology.hpp"
#include "spectra/frequencies.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/cdc3d0.hpp"

namespace tirax {
namespace {

// Control characters (and DEL) of a message are shown as "?", so that a line of binary
// garbage cannot disturb the console that shows the message.
std::string printable(const std::string& s) {
  std::string o = s;
  for (char& ch : o) {
    const auto u = static_cast<unsigned char>(ch);
    if ((u < 0x20 && ch != '\t') || u == 0x7f) ch = '?';
  }
  return o;
}

// A fatal input error: the problem, then the input line (number and at most 100 characters
// of its text).
[[noreturn]] void fail_line(const std::string& problem, int lineno, const std::string& text) {
  std::string shown = text;
  if (shown.size() > 100) shown = shown.substr(0, 100) + "...";
  throw TiraxError(printable(problem) + "\n" + msg::AT_INPUT_LINE + std::to_string(lineno) + ": " +
                   printable(shown));
}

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
      const Kind k = read_line();
      if (k == Kind::End) return false;
      if (k == Kind::TooLong) fail(msg::ERR_LINE_LONG);
      if (k == Kind::Data) return true;
    }
  }

  [[noreturn]] void fail(const std::string& problem) const { fail_line(problem, lineno, text); }

 private:
  enum class Kind { End, Skip, Data, TooLong };
  using traits = std::char_traits<char>;

  Kind read_line() {
    std::streambuf* sb = in.rdbuf();
    if (sb == nullptr) return Kind::End;
    int c = sb->sbumpc();
    if (c == traits::eof()) return Kind::End;
    ++lineno;
    text.clear();
    std::size_t len = 0;   // characters of the line so far (a comment's are not counted)
    bool seen = false;     // a non-blank character has been seen
    bool comment = false;
    if (lineno == 1 && c == 0xEF && sb->sgetc() == 0xBB) {
      sb->sbumpc();
      if (sb->sgetc() == 0xBF) {
        sb->sbumpc();  // a complete byte-order mark: not part of the text
      } else {
        text = "\xEF\xBB";  // two bytes of garbage that start a data line
        len = 2;
        seen = true;
      }
      c = sb->sbumpc();
    }
    for (; c != traits::eof() && c != '\n' && c != '\r'; c = sb->sbumpc()) {
      if (comment) continue;
      if (!seen && c != ' ') {
        seen = true;
        if (c == '#') {
          comment = true;
          continue;
        }
      }
      ++len;
      if (len <= static_cast<std::size_t>(LINEMAX)) {
        text.push_back(static_cast<char>(c));
      } else if (seen) {
        text.push_back(static_cast<char>(c));
        return Kind::TooLong;  // the rest of the line is never read
      }
    }
    if (c == '\r' && sb->sgetc() == '\n') sb->sbumpc();
    if (comment || !seen) return Kind::Skip;
    return Kind::Data;
  }
};

// The values of one data line, split in free format.
struct Tokens {
  std::vector<std::string> v;
  std::vector<bool> quoted;
};

bool is_sep(char ch) { return ch == ' ' || ch == '\t'; }

// Splits off the first `need` values of the line and stops there: whatever follows them (more
// values, an unclosed quote, empty values between commas, any other text) is never looked at.
// Fewer values are returned when the line ends, or an unquoted "/" ends its values, before.
Tokens split_values(const LineReader& rd, std::size_t need) {
  Tokens t;
  const std::string& s = rd.text;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto skip_blanks = [&] {
    while (i < n && is_sep(s[i])) ++i;
  };
  skip_blanks();
  while (i < n && t.v.size() < need) {
    const char ch = s[i];
    if (ch == '/') break;  // an unquoted slash ends the values of the line
    if (ch == ',') {
      rd.fail(std::string(msg::ERR_EMPTY_VALUE) + std::to_string(t.v.size() + 1) + ")");
    }
    std::string tok;
    bool q = false;
    if (ch == '\'' || ch == '"') {
      q = true;
      ++i;
      bool closed = false;
      while (i < n) {
        if (s[i] == ch) {
          if (i + 1 < n && s[i + 1] == ch) {  // doubled quote stands for itself
            tok.push_back(ch);
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        tok.push_back(s[i++]);
      }
      if (!closed) rd.fail(std::string(msg::ERR_BAD_QUOTE) + std::to_string(t.v.size() + 1) + ")");
    } else {
      while (i < n && !is_sep(s[i]) && s[i] != ',' && s[i] != '/') tok.push_back(s[i++]);
    }
    t.v.push_back(tok);
    t.quoted.push_back(q);
    skip_blanks();
    if (i < n && s[i] == ',') {
      ++i;
      skip_blanks();
      if (i >= n) break;  // a comma at the end of the line
    }
  }
  return t;
}

// One data line as read: where it stands in the file and its values, converted by kind. This
// is the reading half of the input stage; what the values mean is checked by the check_*
// functions below.
struct DataLine {
  int lineno = 0;
  std::string text;
  std::vector<std::string> written;  // the values as written, shown in messages
  std::vector<double> num;           // integers and reals, by position (0 for a text)
  std::vector<std::string> str;      // texts by position ("" for a number)

  int integer(std::size_t k) const { return static_cast<int>(num[k]); }
  double real(std::size_t k) const { return num[k]; }
  const std::string& text_value(std::size_t k) const { return str[k]; }

  [[noreturn]] void fail(const std::string& problem) const { fail_line(problem, lineno, text); }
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

std::string value_ref(std::size_t k) { return "\" (value " + std::to_string(k + 1) + ")"; }

int get_int(const LineReader& rd, const Tokens& t, std::size_t k) {
  const std::string& s = t.v[k];
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool ok = !t.quoted[k] && i < s.size();
  for (std::size_t j = i; ok && j < s.size(); ++j) ok = s[j] >= '0' && s[j] <= '9';
  if (!ok) rd.fail(std::string(msg::ERR_BAD_INTEGER) + s + value_ref(k));
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) {
    rd.fail(std::string(msg::ERR_NOT_FINITE) + s + value_ref(k));
  }
  return static_cast<int>(v);
}

// A real in ordinary decimal or exponent notation: [sign] digits [. digits] [E|D [sign] digits],
// with at least one mantissa digit; the exponent letter may be e, E, d or D.
double get_real(const LineReader& rd, const Tokens& t, std::size_t k) {
  std::string s = t.v[k];
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto digits = [&] {
    std::size_t c = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
      ++i;
      ++c;
    }
    return c;
  };
  bool ok = !t.quoted[k];
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mant = digits();
  if (i < n && s[i] == '.') {
    ++i;
    mant += digits();
  }
  ok = ok && mant > 0;
  if (ok && i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    s[i] = 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    ok = digits() > 0;
  }
  ok = ok && i == n;
  if (!ok) rd.fail(std::string(msg::ERR_BAD_REAL) + t.v[k] + value_ref(k));
  const double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v)) rd.fail(std::string(msg::ERR_NOT_FINITE) + t.v[k] + value_ref(k));
  return v;
}

std::string get_text(const LineReader& rd, const Tokens& t, std::size_t k) {
  std::string s = t.v[k];
  if (static_cast<int>(s.size()) > NAMEMAX) {
    rd.fail(std::string(msg::ERR_TEXT_LONG) + std::to_string(k + 1) + ")");
  }
  // Trailing blanks carry no meaning: names are used up to their last non-blank character.
  const std::size_t last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
  return s;
}

// Reads the next data line with one value per character of `kinds` ('i' integer, 'r' real,
// 't' text), in that order. Fatal at the end of the file (`what` describes the line expected),
// for too few values and for a value that cannot be read as its kind.
DataLine read_line(LineReader& rd, const char* kinds, const std::string& what) {
  const std::size_t need = std::char_traits<char>::length(kinds);
  if (!rd.next()) {
    std::string m = std::string(msg::ERR_EOF) + "\n" + msg::AFTER_INPUT_LINE + what;
    if (rd.lineno > 0) m += " after input line " + std::to_string(rd.lineno);
    throw TiraxError(m);
  }
  const Tokens t = split_values(rd, need);
  if (t.v.size() < need) {
    rd.fail(std::string(msg::ERR_TOO_FEW) + std::to_string(need) + " needed, " +
            std::to_string(t.v.size()) + " found: " + what + ")");
  }
  DataLine d;
  d.lineno = rd.lineno;
  d.text = rd.text;
  d.written = t.v;
  d.num.assign(need, 0.0);
  d.str.assign(need, std::string());
  for (std::size_t k = 0; k < need; ++k) {
    switch (kinds[k]) {
      case 'i': d.num[k] = get_int(rd, t, k); break;
      case 'r': d.num[k] = get_real(rd, t, k); break;
      default: d.str[k] = get_text(rd, t, k); break;
    }
  }
  return d;
}

// Every frequency quantity of a run is below this multiple of the frequency step.
constexpr double FREQ_SPAN = 1.0e5;
// Largest la/mu of a solid profile point: at la/mu = 1/eps (4.5e15) la + 2 mu rounds to la and
// the P-SV layer matrices become singular; 1e12 keeps four digits of the shear terms.
constexpr double LA_MU_MAX = 1.0e12;
// Smallest smoothing length of the wavenumber integration [m]. The wavenumber samples reach
// up to about 1e5 (pi/10)/rsmooth; the layer matrices of ordinary models give NaN from
// k ~ 1e14 1/m on, so rsmooth must stay well above 1e-9 m.
constexpr double RSMOOTH_MIN = 1.0e-6;
// Largest ratio of la, mu or rho between two model layers. The propagators meet the stresses
// of one layer (k mu) with the inverse of another's (1/(k mu)) in products of up to a few such
// factors; contrasts of 1e150 overflow them.
constexpr double PARAM_CONTRAST_MAX = 1.0e100;
// With gravity: largest ratio between the buoyancy wavenumbers rho g/K of two model layers.
// Gravity is switched on up to k = 1e6 times the largest of them; a layer whose own buoyancy
// wavenumber is 1e10 times smaller sees its gravity modes merge with the elastic ones to the
// last digit and the layer matrices turn into NaN.
constexpr double BUOYANCY_CONTRAST_MAX = 1.0e6;
// Largest growth exponent of the buoyancy modes across one model layer: exp(600) = 4e260 leaves
// room for the mode vectors it multiplies before the largest double, 1.8e308.
constexpr double BUOYANCY_GROWTH_MAX = 600.0;

// The model is a flat half-space; a depth below the Earth's centre has no meaning.
constexpr double ZMAX = 6371.0e3;  // Earth's radius [m]
// Nor an epicentral distance beyond the antipode: pi times the Earth's radius, 20015 km.
constexpr double RMAX = 20015.0e3;  // [m]

// Indices of the receiver depths nearest to the depth z: the grid neighbours of z (the grid may
// be decreasing, or hold one depth only) and the first and last receiver within
// CDC3D0_SMALL of z. Up to five indices, in no particular order, possibly repeated; -1 stands
// for none.
std::array<int, 5> receivers_near(const RunParams& par, double z) {
  std::array<int, 5> idx;
  idx.fill(-1);
  if (par.nzrec < 1) return idx;
  auto index_of = [&](double depth) {
    return par.nzrec > 1 ? (depth - par.zrec1) / par.dzrec : 0.0;
  };
  auto put = [&](int slot, double q) {
    if (q > -2.0 && q < static_cast<double>(par.nzrec) + 1.0) {
      const long long i = std::llround(q);
      if (i >= 0 && i < par.nzrec) idx[static_cast<std::size_t>(slot)] = static_cast<int>(i);
    }
  };
  const double q = index_of(z);
  put(0, q - 1.0);
  put(1, q);
  put(2, q + 1.0);
  put(3, index_of(z - CDC3D0_SMALL));
  put(4, index_of(z + CDC3D0_SMALL));
  return idx;
}

// The smoothing length rsmooth = max(dr1/2, 0.1 sqrt(dz^2 + r^2)) of the wavenumber integration
// (driver/weights.cpp) sets its wavenumber scale; its smallest value in a run belongs to the
// first (smallest) distance and the receiver depth nearest to a source depth. Below
// RSMOOTH_MIN (0 for a single distance 0 at a source depth) the wavenumbers it asks for lie
// beyond what the kernels can evaluate.
void check_length_scale(const RunParams& par) {
  const double rs_min = par.dr1 / 2.0;
  const double r = par.r[0];
  for (int j = 0; j < par.nzs; ++j) {
    const double zs = par.zs(j);
    for (int i : receivers_near(par, zs)) {
      if (i < 0) continue;
      const double dz = par.zrec(i) - zs;
      const double rsmooth = std::max(rs_min, 0.1 * std::sqrt(dz * dz + r * r));
      if (!(rsmooth >= RSMOOTH_MIN)) {
        fail_line(msg::ERR_NO_LENGTH_SCALE, par.distance_line.lineno, par.distance_line.text);
      }
    }
  }
}

// ---- checking: the meaning of each data line, in SI units -----------------------------------

// Receiver depths: zrec1, zrec2, step [km] and the surface switch.
void check_receivers(const DataLine& d, RunParams& par) {
  par.zrec1 = d.scaled(0, 1000.0);
  par.zrec2 = d.scaled(1, 1000.0);
  par.dzrec = d.scaled(2, 1000.0);
  par.surfwater = d.integer(3);
  if (par.zrec1 < 0.0 || par.zrec2 < 0.0) d.fail(msg::ERR_NEG_ZREC);
  if (par.zrec1 > ZMAX || par.zrec2 > ZMAX) d.fail(msg::ERR_DEPTH_RANGE);
  // Count truncated toward zero; no receiver depth at all when it is below 1 (negative counts
  // included) or not finite (e.g. a zero step).
  const double q = (par.zrec2 - par.zrec1) / par.dzrec + 1.0;
  if (!std::isfinite(q) || !(q >= 1.0)) {
    par.nzrec = 0;
  } else if (q >= static_cast<double>(INT_MAX)) {
    d.fail(msg::ERR_NZREC_MAX);
  } else {
    par.nzrec = static_cast<int>(q);
  }
  if (par.nzrec > 1) par.dzrec = (par.zrec2 - par.zrec1) / static_cast<double>(par.nzrec - 1);
}

// Distances: nr, first and last distance [km], samp_ratio.
void check_distances(const DataLine& d, RunParams& par) {
  par.nr = d.integer(0);
  const double ra = d.scaled(1, 1000.0);
  const double rb = d.scaled(2, 1000.0);
  par.samp_ratio = d.real(3);
  if (par.samp_ratio < 1.0) d.fail(msg::ERR_SAMP_RATIO);
  par.r1 = std::min(ra, rb);
  par.r2 = std::max(ra, rb);
  if (par.r1 < 0.0 || par.r2 < 0.0 || par.nr < 1) d.fail(msg::ERR_NR);
  if (par.nr > NRMAX) d.fail(msg::ERR_NR_MAX);
  if (par.r2 > RMAX) d.fail(msg::ERR_DISTANCE_RANGE);
  if (par.nr == 1 || par.r1 == par.r2) {
    par.nr = 1;
    par.r2 = par.r1;
    par.r[0] = par.r1;
    par.dr1 = 0.0;
  } else if (par.nr == 2) {
    par.r[0] = par.r1;
    par.r[1] = par.r2;
    par.dr1 = par.r2 - par.r1;
  } else {
    // Steps growing linearly from dr1 to samp_ratio*dr1.
    par.dr1 = 2.0 * (par.r2 - par.r1) / (static_cast<double>(par.nr - 1) * (1.0 + par.samp_ratio));
    par.r[0] = par.r1;
    for (int i = 0; i <= par.nr - 2; ++i) {
      par.r[i + 1] = par.r[i] + par.dr1 * (1.0 + static_cast<double>(i) * (par.samp_ratio - 1.0) /
                                                      static_cast<double>(par.nr - 2));
    }
    // A huge sampling ratio (or a tiny range) makes the first steps vanish in rounding: the
    // list must still increase strictly and end finite.
    for (int i = 1; i < par.nr; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (!(par.r[k] > par.r[k - 1]) || !std::isfinite(par.r[k])) d.fail(msg::ERR_DISTANCE_STEPS);
    }
  }
}

// Source depths: nzs, first and last source depth [km].
void check_sources(const DataLine& d, RunParams& par) {
  par.nzs = d.integer(0);
  const double za = d.scaled(1, 1000.0);
  const double zb = d.scaled(2, 1000.0);
  par.zs1 = std::min(za, zb);
  par.zs2 = std::max(za, zb);
  if (par.zs1 < 0.0 || par.zs2 < 0.0 || par.nzs < 1) d.fail(msg::ERR_NZS);
  if (par.nzs > NZSMAX) d.fail(msg::ERR_NZS_MAX);
  if (par.nzs == 1 || par.zs1 == par.zs2) {
    par.nzs = 1;
    par.dzs = 0.0;
  } else {
    par.dzs = (par.zs2 - par.zs1) / static_cast<double>(par.nzs - 1);
    // A grid that starts at the surface starts half a step below it.
    if (par.zs1 < par.dzs / 2.0) par.zs1 = par.dzs / 2.0;
    par.zs2 = par.zs1 + static_cast<double>(par.nzs - 1) * par.dzs;
  }
  if (par.zs2 > ZMAX) d.fail(msg::ERR_DEPTH_RANGE);
}

// Time sampling: nt and the time window [days].
void check_time(const DataLine& d, RunParams& par) {
  par.nt = d.integer(0);
  const double window = d.real(1);
  if (window <= 0.0) d.fail(msg::ERR_TWINDOW);
  if (par.nt <= 0) d.fail(msg::ERR_NT);
  if (par.nt > NTMAX) d.fail(msg::ERR_NT_MAX);
  par.twindow = window * 86400.0;
  par.dt = par.nt > 2 ? par.twindow / static_cast<double>(par.nt - 1) : par.twindow;
  // The spectra are sampled at the frequency step 1/(2 nt dt): both steps must be ordinary
  // (normal, finite) numbers, and so must every frequency of the run. The largest ones are the
  // highest complex frequency, 2 pi (2 NFMAX - 1) df (about 1.3e4 df), and the corner of the
  // anti-alias filter, 20 (NFMAX - 1) df (about 2.0e4 df); both lie below FREQ_SPAN df.
  const double df = 1.0 / (2.0 * static_cast<double>(par.nt) * par.dt);
  if (!std::isfinite(par.twindow) || !std::isnormal(par.dt) || !std::isnormal(df) ||
      !std::isfinite(FREQ_SPAN * df)) {
    d.fail(msg::ERR_TWINDOW_RANGE);
  }
}

// One profile line: index (ignored), depth [km], vp, vs [km/s], rho, etk, etm, alpha. `single`:
// the profile has this line only (its depth is not used).
ProfilePoint check_profile_point(const DataLine& d, bool single, double& buoymax) {
  double etk = d.real(5);
  double etm = d.real(6);
  double alpha = d.real(7);
  if (alpha > 1.0 || alpha <= 0.0) d.fail(msg::ERR_ALPHA);
  const double rho = d.real(4);
  const double depth = single ? 0.0 : d.scaled(1, 1000.0);
  const double vp = d.scaled(2, 1000.0);
  const double vs = d.scaled(3, 1000.0);
  ProfilePoint p;
  p.depth = depth;
  p.rho = rho;
  p.mu = rho * (vs * vs);
  const double m = rho * (vp * vp);
  if (!std::isfinite(p.mu)) d.fail_range(3);
  if (!std::isfinite(m)) d.fail_range(2);
  p.la = m - 2.0 * p.mu;
  if (p.la <= 0.0) d.fail(msg::ERR_VPVS);
  // A negative density with vp < sqrt(2) vs passes the test above with mu < 0.
  if (rho <= 0.0) d.fail(msg::ERR_DENSITY);
  if (p.mu > 0.0 && p.la > LA_MU_MAX * p.mu) d.fail(msg::ERR_VPVS_EXTREME);
  // The model starts at the surface: a profile point above it has no meaning.
  if (depth < 0.0) d.fail(msg::ERR_NEG_PROFILE_DEPTH);
  if (depth > ZMAX) d.fail(msg::ERR_DEPTH_RANGE);
  // No transient element when its viscosity is not positive or alpha = 1.
  if (etk <= 0.0 || alpha == 1.0) {
    etk = 0.0;
    alpha = 1.0;
  }
  p.etk = etk;
  p.alpha = alpha;
  const double buoy = rho * G0 / (p.la + 2.0 * p.mu / 3.0);
  if (!std::isfinite(buoy)) d.fail_range(4);
  buoymax = std::max(buoymax, buoy);
  if (etm < 0.0) etm = 0.0;
  p.etm = etm;
  return p;
}

// Every model layer needs a shear modulus: the layer matrices of the propagators divide by mu.
// A fluid profile point (vs = 0) is fine inside a gradient towards a solid point (every model
// layer there takes a centre value mu > 0); a gradient layer that is fluid at both ends, or a
// fluid half-space, is not. `lines` holds the profile lines, for the message.
void check_fluid_layers(const RunParams& par, const std::vector<DataLine>& lines) {
  for (int i = 0; i < par.nprof; ++i) {
    const auto a = static_cast<std::size_t>(i);
    if (par.profile[a].mu != 0.0) continue;
    if (i + 1 == par.nprof) lines[a].fail(msg::ERR_FLUID_LAYER);
    const ProfilePoint& b = par.profile[a + 1];
    if (b.depth > par.profile[a].depth && b.mu == 0.0) lines[a + 1].fail(msg::ERR_FLUID_LAYER);
  }
}

}  // namespace

RunParams read_input(std::istream& in, const std::string& name) {
  RunParams par;
  par.inputfile = name;
  LineReader rd{in, 0, {}};

  check_receivers(read_line(rd, "rrri", "receiver depths and surface switch"), par);
  const DataLine distances =
      read_line(rd, "irrr", "number of distances, first and last distance, sampling ratio");
  check_distances(distances, par);
  check_sources(read_line(rd, "irr", "number of source depths, first and last source depth"), par);
  {
    const DataLine d = read_line(rd, "ir", "number of time samples, time window");
    check_time(d, par);
    par.time_line = {d.lineno, d.text};
  }

  // Accuracy and gravity factor: values out of their range are replaced.
  par.accuracy = read_line(rd, "r", "accuracy").real(0);
  if (par.accuracy <= 0.0 || par.accuracy >= 1.0) par.accuracy = 0.1;
  {
    const DataLine d = read_line(rd, "r", "gravity factor");
    par.gfactor = d.real(0);
    if (par.gfactor <= 0.001) par.gfactor = 0.0;
    par.gravity_line = {d.lineno, d.text};
  }

  // Output directory and the file-name roots of the 14 components.
  {
    const DataLine d = read_line(rd, "t", "output directory");
    par.outdir = d.text_value(0);
    if (par.outdir.empty()) d.fail(msg::ERR_OUTDIR);
  }
  {
    static constexpr int first[3] = {UZ, SZZ, TR};
    static constexpr const char* kinds[3] = {"ttt", "tttttt", "ttttt"};
    static constexpr const char* what[3] = {"file-name roots of Uz, Ur, Ut",
                                            "file-name roots of Szz, Srr, Stt, Szr, Srt, Stz",
                                            "file-name roots of Tr, Tt, Rot, Gd, Gr"};
    for (int g = 0; g < 3; ++g) {
      const DataLine d = read_line(rd, kinds[g], what[g]);
      for (std::size_t k = 0; k < d.str.size(); ++k)
        par.fileroot[static_cast<std::size_t>(first[g]) + k] = d.text_value(k);
    }
  }

  // The earth-model profile.
  {
    const DataLine d = read_line(rd, "i", "number of profile lines");
    par.nprof = d.integer(0);
    if (par.nprof > LMAX) d.fail(msg::ERR_LMAX);
    if (par.nprof <= 0) d.fail(msg::ERR_NPROF);
  }
  par.buoymax = 0.0;
  std::vector<DataLine> lines;
  for (int i = 0; i < par.nprof; ++i) {
    lines.push_back(read_line(rd, "irrrrrrr",
                              "profile line " + std::to_string(i + 1) + " of " +
                                  std::to_string(par.nprof) +
                                  " (index, depth, vp, vs, rho, etk, etm, alpha)"));
    par.profile.push_back(check_profile_point(lines.back(), par.nprof == 1, par.buoymax));
  }
  check_fluid_layers(par, lines);

  par.distance_line = {distances.lineno, distances.text};
  check_length_scale(par);
  return par;
}

void check_singular_geometry(const RunParams& par, const LayerModel& model) {
  // On the axis a receiver at the source depth sits on the point source itself. In an elastic
  // receiver layer the output (layered minus homogeneous half-space) stays regular there, but
  // in a viscoelastic one the closed-form half-space solution is added back and has no value
  // at the source. "On the source" is the closeness rule of that solution (every coordinate
  // below 1e-6 m), so only the distances next to 0 and the receiver depths next to a source
  // depth need looking at.
  Sublayers sub;
  for (int j = 0; j < par.nzs; ++j) {
    const double zs = par.zs(j);
    for (int i : receivers_near(par, zs)) {
      if (i < 0) continue;
      const double zrec = par.zrec(i);
      bool singular = false;
      for (int ir = 0; ir < par.nr && !singular; ++ir)
        singular = halfspace_singular(par.r[static_cast<std::size_t>(ir)], zrec, zs);
      if (!singular) continue;
      build_sublayers(model, zrec, zs, sub);
      if (sub.lrec >= 0 && !model.elastic[static_cast<std::size_t>(sub.lsub[sub.lrec])]) {
        throw TiraxError(std::string(msg::ERR_SOURCE_AT_RECEIVER) + "\n" + msg::AT_SOURCE_POINT +
                         fmt::free_real(zs) + msg::AT_RECEIVER_POINT + fmt::free_real(zrec) + " m");
      }
    }
  }
}

void check_model_values(const LayerModel& model) {
  for (int l = 0; l < model.nlay; ++l) {
    const auto i = static_cast<std::size_t>(l);
    bool ok = std::isfinite(model.thick[i]) && model.la[i] > 0.0 && model.mu[i] > 0.0 &&
              model.rho[i] > 0.0;
    for (double x : model.params(l)) ok = ok && std::isfinite(x);
    if (!ok) {
      throw TiraxError(std::string(msg::ERR_MODEL_NOT_FINITE) + "\n" + msg::AT_MODEL_LAYER +
                       std::to_string(l + 1));
    }
  }
}

// The complex shear modulus of a viscoelastic layer is a quotient formed without range reduction
// (model/rheology.cpp): numerator times the conjugate denominator over its squared modulus. With
// X = etm |s| and R = |alpha mu/(1 - alpha) + etk s| the largest intermediate products are about
//   Maxwell body            mu X^2
//   standard linear solid   mu R^2
//   Burgers body            mu (R X)^2  (numerator R mu X times the denominator, about R X),
// and |s| reaches 2 pi (2 NFMAX - 1) df ~ 1.3e4 df ~ 6.4e3/window: a window that is too short
// for the viscosities, or viscosities too large for the window, overflow them (for mu = 3e10 Pa
// and a Maxwell etm = 1e19 Pa s a window below about 6e-132 days; for a Burgers layer with
// etk = 1e18 and etm = 1e19 Pa s one below about 1e-57 days; for one year, etk or etm above
// about 1e140 Pa s). Long windows cannot overflow: small |s| only relaxes the layer. Rather
// than a bound on these estimates, the check evaluates the rheology itself at every complex
// frequency the run can use, so that what it accepts is exactly what the computation can do.
void check_rheology_range(const RunParams& par, const Method& method, const LayerModel& model) {
  bool viscous = false;
  for (int l = 0; l < model.nlay; ++l)
    viscous = viscous || !model.elastic[static_cast<std::size_t>(l)];
  if (!viscous) return;
  const double df = 1.0 / (2.0 * static_cast<double>(par.nt) * par.dt);
  const double sigma = method.damping_sigma(df);
  const std::string at_time = std::string("\n") + msg::AT_INPUT_LINE +
                              std::to_string(par.time_line.lineno) + ": " +
                              par.time_line.text + "\n";
  Moduli mod;
  auto check = [&](cplx s, int mode) {
    complex_moduli(model, s, mode, mod);
    // Smallest and largest |la| and |mu| over the layers: the moduli at s must keep the
    // contrast that check_contrasts asks of the elastic ones (a standard linear solid with a
    // tiny alpha relaxes to alpha mu, for instance).
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    for (int l = 0; l < model.nlay; ++l) {
      const auto i = static_cast<std::size_t>(l);
      const cplx la = mod.la_c[i], mu = mod.mu_c[i];
      const bool ok = std::isfinite(la.real()) && std::isfinite(la.imag()) &&
                      std::isfinite(mu.real()) && std::isfinite(mu.imag()) && mu != 0.0;
      if (!ok) {
        throw TiraxError(std::string(msg::ERR_RHEOLOGY_RANGE) + at_time + msg::WITH_MODEL_LAYER +
                         std::to_string(l + 1));
      }
      const double a[2] = {std::abs(la), std::abs(mu)};
      for (int p = 0; p < 2; ++p) {
        const auto low = static_cast<std::size_t>(p == 0 ? lo[0] : lo[1]);
        const auto high = static_cast<std::size_t>(p == 0 ? hi[0] : hi[1]);
        const double vlo = std::abs(p == 0 ? mod.la_c[low] : mod.mu_c[low]);
        const double vhi = std::abs(p == 0 ? mod.la_c[high] : mod.mu_c[high]);
        if (a[p] < vlo) lo[p] = l;
        if (a[p] > vhi) hi[p] = l;
      }
    }
    for (int p = 0; p < 2; ++p) {
      const auto low = static_cast<std::size_t>(lo[p]), high = static_cast<std::size_t>(hi[p]);
      const double vlo = std::abs(p == 0 ? mod.la_c[low] : mod.mu_c[low]);
      const double vhi = std::abs(p == 0 ? mod.la_c[high] : mod.mu_c[high]);
      if (!(vhi <= PARAM_CONTRAST_MAX * vlo)) {
        throw TiraxError(std::string(msg::ERR_MODULI_CONTRAST) + at_time + msg::WITH_MODEL_LAYERS +
                         std::to_string(std::min(lo[p], hi[p]) + 1) + " and " +
                         std::to_string(std::max(lo[p], hi[p]) + 1));
      }
    }
  };
  // The step refinement, at every nt; the fully relaxed state for nt = 2; the cut-off search
  // and the frequency samples for nt >= 3.
  check(refinement_frequency(sigma, df), 1);
  if (par.nt == 2) check(cplx(0.0, 0.0), 0);
  if (par.nt >= 3)
    for (int j = 0; j < NPROBE; ++j) check(sample_frequency(sigma, df, j), 1);
}

// With gravity the P-SV layer matrices (kernels/kogmat.cpp) hold buoyancy modes that grow
// across a layer like exp(q z/(k + gamma)); the exponent is largest for k -> 0, where it is
// rho g' z / sqrt(kappa M) <= rho g' z / K (g' = gfactor g, K = la + 2 mu/3 the bulk modulus,
// which the rheology keeps elastic, M = K + 4 mu/3 with Re mu >= 0). z runs over the thickness
// of a layer, and in the half-space down to the deepest receiver or source. Beyond
// BUOYANCY_GROWTH_MAX the modes, and then the results, overflow.
void check_buoyancy_growth(const RunParams& par, const LayerModel& model) {
  if (!(par.gfactor > 0.0)) return;
  double deepest = std::max(par.zs1, par.zs2);
  if (par.nzrec >= 1) deepest = std::max({deepest, par.zrec(0), par.zrec(par.nzrec - 1)});
  double top = 0.0;  // top of the current model layer
  for (int l = 0; l < model.nlay; ++l) {
    const auto i = static_cast<std::size_t>(l);
    const bool halfspace = l + 1 == model.nlay;
    const double z = halfspace ? std::max(deepest - top, 0.0) : model.thick[i];
    const double K = model.la[i] + 2.0 * model.mu[i] / 3.0;
    const double growth = par.gfactor * (model.rho[i] * G0 / K) * z;
    if (!(growth <= BUOYANCY_GROWTH_MAX)) {
      throw TiraxError(std::string(msg::ERR_BUOYANCY_GROWTH) + "\n" + msg::AT_INPUT_LINE +
                       std::to_string(par.gravity_line.lineno) + ": " + par.gravity_line.text +
                       "\n" + msg::WITH_MODEL_LAYER + std::to_string(l + 1));
    }
    top += model.thick[i];
  }
}

void check_contrasts(const RunParams& par, const LayerModel& model) {
  auto ref = [](const char* problem, int a, int b) {
    return std::string(problem) + "\n" + msg::WITH_MODEL_LAYERS + std::to_string(a + 1) + " and " +
           std::to_string(b + 1);
  };
  // Indices of the smallest and the largest positive value of f over the model layers.
  auto extremes = [&](auto f, int& lo, int& hi) {
    lo = hi = -1;
    for (int l = 0; l < model.nlay; ++l) {
      const double v = f(static_cast<std::size_t>(l));
      if (!(v > 0.0)) continue;
      if (lo < 0 || v < f(static_cast<std::size_t>(lo))) lo = l;
      if (hi < 0 || v > f(static_cast<std::size_t>(hi))) hi = l;
    }
  };
  for (int p : {P_LA, P_MU, P_RHO}) {
    int lo, hi;
    const auto field = LayerModel::FIELD[static_cast<std::size_t>(p)];
    extremes([&](std::size_t i) { return (model.*field)[i]; }, lo, hi);
    if (lo >= 0 && !(model.params(hi)[p] <= PARAM_CONTRAST_MAX * model.params(lo)[p])) {
      throw TiraxError(ref(msg::ERR_PARAM_CONTRAST, std::min(lo, hi), std::max(lo, hi)));
    }
  }
  if (!(par.gfactor > 0.0)) return;
  auto buoyancy = [&](std::size_t i) {
    return model.rho[i] * G0 / (model.la[i] + 2.0 * model.mu[i] / 3.0);
  };
  int lo, hi;
  extremes(buoyancy, lo, hi);
  if (lo >= 0 && !(buoyancy(static_cast<std::size_t>(hi)) <=
                   BUOYANCY_CONTRAST_MAX * buoyancy(static_cast<std::size_t>(lo)))) {
    throw TiraxError(std::string(msg::ERR_BUOYANCY_CONTRAST) + "\n" + msg::AT_INPUT_LINE +
                     std::to_string(par.gravity_line.lineno) + ": " + par.gravity_line.text + "\n" +
                     msg::WITH_MODEL_LAYERS + std::to_string(std::min(lo, hi) + 1) + " and " +
                     std::to_string(std::max(lo, hi) + 1));
  }
}

void check_run(const RunParams& par, const Method& method, const LayerModel& model) {
  check_model_values(model);
  check_contrasts(par, model);
  check_singular_geometry(par, model);
  check_rheology_range(par, method, model);
  check_buoyancy_growth(par, model);
}

RunParams read_input_file(const std::string& path) {
  // A directory opens for reading on some systems and then reads as an empty file.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw TiraxError(std::string(msg::ERR_INPUT_IS_DIR) + path);
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) throw TiraxError(std::string(msg::ERR_OPEN_INPUT) + path);
  return read_input(f, path);
}

}  // namespace tirax
