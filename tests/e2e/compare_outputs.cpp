// Compares the output folder of a tirax run with a folder of expected results.
//
//   e2e_compare EXPECTED_DIR ACTUAL_DIR [RTOL [ATOL [ITOL]]]
//
// Both folders must hold the same file names. Text files are compared line by line; inside a
// line, numbers (Fortran-style fields included: 0.123E+04, 0.1D+04, 0.1+101, glued fields such
// as 0.1E+01-0.2E+01) agree when |a - b| <= ATOL + RTOL * max(|a|, |b|), everything else must
// match exactly. Lines with "Run time:" are skipped (wall-clock time). The binary collection
// file grnfun.all is walked record by record: equal size, int32 fields equal within ITOL
// (counts and exponents exactly), float64 fields within the tolerance above.
// Exit status 0 when everything agrees; the first differences are printed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double tol_rel = 1e-6, tol_abs = 1e-30;
long tol_int = 0;
int reported = 0;

void report(const std::string& what) {
  if (reported++ < 20) std::cerr << what << '\n';
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool close(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  return std::fabs(a - b) <= tol_abs + tol_rel * std::max(std::fabs(a), std::fabs(b));
}

// A token is either a number or a run of other characters.
struct Token {
  bool number;
  double value;
  std::string text;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// Matches a number at s[i..]: [sign] (d+[.d*] | .d+) [ (E|D|e|d)[sign]d+ | sign ddd ].
std::size_t match_number(const std::string& s, std::size_t i, double& v) {
  std::size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  std::size_t mant = 0;
  while (j < s.size() && digit(s[j])) ++j, ++mant;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && digit(s[j])) ++j, ++mant;
  }
  if (mant == 0) return 0;
  std::string num = s.substr(i, j - i);
  if (j < s.size() && std::strchr("EeDd", s[j])) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
    std::size_t e0 = k;
    while (k < s.size() && digit(s[k])) ++k;
    if (k > e0) {
      num += "e" + s.substr(j + 1, k - j - 1);
      j = k;
    }
  } else if (j + 3 < s.size() + 0 && (s[j] == '-' || s[j] == '+') && digit(s[j + 1]) &&
             digit(s[j + 2]) && digit(s[j + 3]) && num.find('.') != std::string::npos) {
    num += "e" + s.substr(j, 4);  // three-digit exponent without letter
    j += 4;
  }
  v = std::strtod(num.c_str(), nullptr);
  return j - i;
}

std::vector<Token> tokens(const std::string& line) {
  std::vector<Token> t;
  std::size_t i = 0;
  while (i < line.size()) {
    double v = 0;
    const std::size_t n = match_number(line, i, v);
    if (n > 0) {
      t.push_back({true, v, line.substr(i, n)});
      i += n;
    } else {
      if (t.empty() || t.back().number) t.push_back({false, 0, ""});
      t.back().text += line[i++];
    }
  }
  return t;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream is(s);
  std::string l;
  while (std::getline(is, l)) v.push_back(l);
  return v;
}

bool compare_text(const std::string& name, const std::string& a, const std::string& b) {
  const auto la = lines(a), lb = lines(b);
  bool ok = true;
  if (la.size() != lb.size()) {
    report(name + ": " + std::to_string(la.size()) + " lines expected, " + std::to_string(lb.size()) + " found");
    return false;
  }
  for (std::size_t i = 0; i < la.size(); ++i) {
    if (la[i] == lb[i] || la[i].find("Run time:") != std::string::npos) continue;
    const auto ta = tokens(la[i]), tb = tokens(lb[i]);
    bool same = ta.size() == tb.size();
    for (std::size_t k = 0; same && k < ta.size(); ++k) {
      same = ta[k].number == tb[k].number &&
             (ta[k].number ? close(ta[k].value, tb[k].value) : ta[k].text == tb[k].text);
    }
    if (!same) {
      ok = false;
      report(name + " line " + std::to_string(i + 1) + ":\n  expected: " + la[i] + "\n  found:    " + lb[i]);
    }
  }
  return ok;
}

struct Walker {
  const std::string& a;
  const std::string& b;
  std::size_t off = 0;
  bool ok = true;
  std::int32_t i32(const char* what) {
    std::int32_t x, y;
    std::memcpy(&x, a.data() + off, 4);
    std::memcpy(&y, b.data() + off, 4);
    if (std::labs(static_cast<long>(x) - y) > tol_int) {
      ok = false;
      report("grnfun.all byte " + std::to_string(off) + " (" + what + "): " + std::to_string(x) + " expected, " + std::to_string(y) + " found");
    }
    off += 4;
    return x;
  }
  std::int32_t count(const char* what) {  // counts must agree exactly
    const long keep = tol_int;
    tol_int = 0;
    const std::int32_t v = i32(what);
    tol_int = keep;
    return v;
  }
  void f64(const char* what) {
    double x, y;
    std::memcpy(&x, a.data() + off, 8);
    std::memcpy(&y, b.data() + off, 8);
    if (!close(x, y)) {
      ok = false;
      report("grnfun.all byte " + std::to_string(off) + " (" + what + "): " + std::to_string(x) + " expected, " + std::to_string(y) + " found");
    }
    off += 8;
  }
};

bool compare_collection(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    report("grnfun.all: " + std::to_string(a.size()) + " bytes expected, " + std::to_string(b.size()) + " found");
    return false;
  }
  if (a.size() < 84) return a == b;
  Walker w{a, b};
  const int nlay = w.count("nlay");
  const int nr = w.count("nr");
  w.f64("r1");
  w.f64("r2");
  w.f64("samp_ratio");
  const int nzs = w.count("nzs");
  w.f64("zs1");
  w.f64("zs2");
  const int nzrec = w.count("nzrec");
  w.f64("zrec1");
  w.f64("zrec2");
  const int nt = w.count("nt");
  w.f64("twindow");
  for (int l = 0; l < nlay * 7; ++l) w.f64("layer record");
  for (int i = 0; i < nzrec && w.ok; ++i) {
    for (int k = 0; k < 7; ++k) w.f64("receiver record");
    for (int j = 0; j < nzs; ++j) {
      w.count("M");
      for (int k = 0; k < 7; ++k) w.f64("source record");
      for (int qk = 0; qk < 34; ++qk) {
        for (int ir = 0; ir < nr; ++ir) w.f64("coseismic");
        for (int ir = 0; ir < nr; ++ir) w.count("idec");
        for (int n = 0; n < (nt - 1) * nr; ++n) w.i32("sample");
      }
    }
  }
  if (w.off != a.size()) {
    report("grnfun.all: layout walk ended at byte " + std::to_string(w.off));
    return false;
  }
  return w.ok;
}

std::set<std::string> names(const fs::path& d) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(d)) s.insert(e.path().filename().string());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: e2e_compare EXPECTED_DIR ACTUAL_DIR [RTOL [ATOL [ITOL]]]\n";
    return 2;
  }
  if (argc > 3) tol_rel = std::atof(argv[3]);
  if (argc > 4) tol_abs = std::atof(argv[4]);
  if (argc > 5) tol_int = std::atol(argv[5]);
  const fs::path exp = argv[1], act = argv[2];
  const auto ne = names(exp), na = names(act);
  bool ok = true;
  if (ne != na) {
    ok = false;
    for (const auto& n : ne)
      if (!na.count(n)) report("missing: " + n);
    for (const auto& n : na)
      if (!ne.count(n)) report("unexpected: " + n);
  }
  for (const auto& n : ne) {
    if (!na.count(n)) continue;
    const std::string a = slurp(exp / n), b = slurp(act / n);
    ok = (n == "grnfun.all" ? compare_collection(a, b) : compare_text(n, a, b)) && ok;
  }
  std::cout << (ok ? "outputs agree" : "outputs differ") << '\n';
  return ok ? 0 : 1;
}
