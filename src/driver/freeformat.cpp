#include "driver/freeformat.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/state.hpp"

namespace tirax {

LineReader::Kind LineReader::read_physical_line() {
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

namespace {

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

}  // namespace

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

}  // namespace tirax
