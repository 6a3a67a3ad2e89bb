#include "driver/resume.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"
#include "driver/collection.hpp"
#include "driver/runlock.hpp"
#include "driver/setup.hpp"
#include "driver/tables.hpp"
#include "model/layers.hpp"

namespace tirax {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t RECEIVER_RECORD_SIZE = 56;
constexpr std::uintmax_t SOURCE_RECORD_SIZE = 60;

[[noreturn]] void refuse(const std::string& file, const std::string& what) {
  throw TiraxError(std::string(msg::ERR_RESUME) + file + ": " + what);
}

// Data records per unit: the selected pairs with a component Uz .. Tr (34).
int collection_pairs() {
  int n = 0;
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP_COLLECTION; ++c)
      if (compsel(t, c)) ++n;
  return n;
}

// Position of the data record of (t, c) among the records of a unit.
int collection_pair_index(int t, int c) {
  int n = 0;
  for (int tt = 0; tt < NSRC; ++tt)
    for (int cc = 0; cc < NCOMP_COLLECTION; ++cc) {
      if (tt == t && cc == c) return n;
      if (compsel(tt, cc)) ++n;
    }
  return -1;
}

// Bytes [offset, offset + n) of a file (fewer at its end).
std::string read_bytes(std::ifstream& f, const std::string& name, std::uintmax_t offset,
                       std::uintmax_t n) {
  std::string b(static_cast<std::size_t>(n), '\0');
  f.clear();
  f.seekg(static_cast<std::streamoff>(offset));
  f.read(b.data(), static_cast<std::streamsize>(n));
  if (f.bad()) refuse(name, msg::RESUME_UNREADABLE);
  b.resize(static_cast<std::size_t>(f.gcount()));
  return b;
}

// Everything a fresh run of the input writes that does not depend on the computation.
class FreshRun {
 public:
  explicit FreshRun(const RunSetup& setup)
      : par_(setup.par), method_(*setup.method), model_(setup.model) {
    build_sublayers(model_, par_.zrec1, 0.0, header_sub_);
  }

  std::int64_t units() const { return static_cast<std::int64_t>(par_.nzrec) * par_.nzs; }
  int receiver_of(std::int64_t u) const { return static_cast<int>(u / par_.nzs); }
  int source_of(std::int64_t u) const { return static_cast<int>(u % par_.nzs); }

  std::string header(int t, int c) const {
    return table_header(par_, method_, model_, header_sub_, t, c);
  }
  std::string head() const { return collection_head(par_, model_); }

  // The receiver record of unit u when it opens a receiver depth (else empty) and its source
  // record, as the run writes them.
  std::string unit_records(std::int64_t u) const {
    const int i = receiver_of(u), j = source_of(u);
    std::string b;
    if (j == 0) {
      Sublayers at_surface;
      build_sublayers(model_, par_.zrec(i), 0.0, at_surface);
      b = receiver_record(par_.zrec(i), model_,
                          at_surface.lsub[static_cast<std::size_t>(at_surface.lrec)]);
    }
    return b + source_record(par_.nt, par_.zs(j), model_, source_layer(i, j));
  }

  // The four leading lines of the block of source depth j (first receiver depth).
  std::string block_head_of(int j) const {
    return block_head(j, par_.zs(j), model_, source_layer(0, j));
  }

  // Names the unit for messages: "receiver depth Z m, source depth S m" or "receiver depth Z".
  std::string where(std::int64_t u, bool receiver_only) const {
    std::string s = fmt::free_real(par_.zrec(receiver_of(u)));
    if (receiver_only) return msg::RESUME_RECEIVER_RECORD + s;
    return msg::RESUME_SOURCE_RECORD + s + msg::RESUME_SOURCE_DEPTH +
           fmt::free_real(par_.zs(source_of(u)));
  }

 private:
  int source_layer(int i, int j) const {
    Sublayers sub;
    build_sublayers(model_, par_.zrec(i), par_.zs(j), sub);
    return sub.lsub[static_cast<std::size_t>(sub.lsrc)];
  }

  const RunParams& par_;
  const Method& method_;
  const LayerModel& model_;
  Sublayers header_sub_;
};

// ---- headers --------------------------------------------------------------------------------

std::string line_at(const std::string& text, std::size_t pos) {
  const std::size_t b = text.rfind('\n', pos == 0 ? 0 : pos - 1);
  const std::size_t start = (pos == 0 || b == std::string::npos) ? 0 : b + 1;
  const std::size_t e = text.find('\n', start);
  std::string l = text.substr(start, e == std::string::npos ? std::string::npos : e - start);
  constexpr std::size_t SHOWN = 120;
  if (l.size() > SHOWN) l = l.substr(0, SHOWN) + "...";
  for (char& ch : l)
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
  return l;
}

// The message for a text that differs from the expected one at byte `at`: the line number and
// both lines.
std::string text_difference(const std::string& what, const std::string& found,
                            const std::string& expected, std::size_t at) {
  const long lineno = std::count(expected.begin(), expected.begin() + static_cast<long>(at), '\n') + 1;
  return what + std::to_string(lineno) + msg::RESUME_DIFFERS + msg::RESUME_IN_FILE +
         line_at(found, at) + msg::RESUME_THIS_INPUT + line_at(expected, at);
}

// Fields of the run record: offset, int32 or float64, name.
struct Field {
  std::size_t offset;
  bool is_int;
  const char* name;
};
constexpr std::array<Field, 13> RUN_FIELDS = {{{0, true, "nlay (model layers)"},
                                               {4, true, "nr"},
                                               {8, false, "r1"},
                                               {16, false, "r2"},
                                               {24, false, "samp_ratio"},
                                               {32, true, "nzs"},
                                               {36, false, "zs1"},
                                               {44, false, "zs2"},
                                               {52, true, "nzrec"},
                                               {56, false, "zrec1"},
                                               {64, false, "zrec2"},
                                               {72, true, "nt"},
                                               {76, false, "twindow"}}};
constexpr std::array<const char*, 7> LAYER_FIELDS = {"thick", "la", "mu", "rho", "etk", "etm",
                                                     "alpha"};

std::string value_text(const std::string& b, std::size_t offset, bool is_int) {
  if (offset + (is_int ? 4 : 8) > b.size()) return "cut off";
  if (is_int) return std::to_string(get_le<std::int32_t>(b.data() + offset));
  return fmt::free_real(get_le<double>(b.data() + offset));
}

// The message for a collection head that differs at byte `at`: the field of the run record or
// the layer record with both values.
std::string head_difference(const std::string& found, const std::string& expected,
                            std::size_t at) {
  constexpr std::size_t RUN = 84, LAYER = 56;
  std::size_t offset = 0;
  bool is_int = false;
  std::string what;
  if (at < RUN) {
    for (const Field& f : RUN_FIELDS)
      if (f.offset <= at) {
        offset = f.offset;
        is_int = f.is_int;
        what = std::string(msg::RESUME_RUN_RECORD) + f.name;
      }
  } else {
    const std::size_t l = (at - RUN) / LAYER, p = (at - RUN) % LAYER / 8;
    offset = RUN + l * LAYER + p * 8;
    what = msg::RESUME_LAYER_RECORD + std::to_string(l + 1) + msg::RESUME_DIFFERS + " " +
           LAYER_FIELDS[p];
  }
  return what + msg::RESUME_IS + value_text(found, offset, is_int) + msg::RESUME_IN_THE_FILE +
         value_text(expected, offset, is_int) + msg::RESUME_FOR_THIS_INPUT;
}

// What an output file holds at its start.
enum class Head { Missing, Partial, Complete };

struct FileCheck {
  std::string name;
  Head head = Head::Missing;
  std::uintmax_t size = 0;        // of the file
  std::uintmax_t head_size = 0;   // of the header or leading records
};

// Checks that the file begins with (a prefix of) `expected`; binary: the collection file.
FileCheck check_head(const std::string& name, const std::string& expected, bool binary) {
  FileCheck fc;
  fc.name = name;
  fc.head_size = expected.size();
  std::error_code ec;
  const fs::file_status st = fs::status(name, ec);
  if (!fs::exists(st)) return fc;
  if (!fs::is_regular_file(st)) refuse(name, msg::RESUME_NOT_REGULAR);
  fc.size = fs::file_size(name, ec);
  if (ec) refuse(name, msg::RESUME_UNREADABLE);
  std::ifstream f(name, std::ios::binary);
  if (!f) refuse(name, msg::RESUME_UNREADABLE);
  const std::string found = read_bytes(f, name, 0, expected.size());
  const auto diff = std::mismatch(found.begin(), found.end(), expected.begin());
  if (diff.first != found.end()) {
    const auto at = static_cast<std::size_t>(diff.first - found.begin());
    refuse(name, binary ? head_difference(found, expected, at)
                        : text_difference(msg::RESUME_HEADER_LINE, found, expected, at));
  }
  fc.head = found.size() == expected.size() ? Head::Complete : Head::Partial;
  return fc;
}

// ---- lines of a block -----------------------------------------------------------------------

// Whether `line` is the coseismic line of nr values as the run writes it: nr fields E14.6 that
// read back to a number whose E14.6 field is the same text.
bool coseismic_line_ok(const std::string& line, int nr) {
  if (line.size() != static_cast<std::size_t>(14) * static_cast<std::size_t>(nr)) return false;
  for (int ir = 0; ir < nr; ++ir) {
    std::string field = line.substr(static_cast<std::size_t>(ir) * 14, 14);
    std::string num = field.substr(field.find_first_not_of(' ') == std::string::npos
                                       ? field.size()
                                       : field.find_first_not_of(' '));
    // An exponent beyond 99 is written without its letter: 0.123457-100.
    const std::size_t sign = num.find_first_of("+-", 1);
    if (sign != std::string::npos && num[sign - 1] != 'E') num.insert(sign, "E");
    double v = 0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    if (num.empty() || res.ec != std::errc() || res.ptr != num.data() + num.size()) return false;
    if (fmt::E(v, 14, 6) != field) return false;
  }
  return true;
}

// Whether `line` is a row of nr integers as the run writes it (append_int_row).
bool int_row_ok(const std::string& line, int nr) {
  std::size_t pos = 0;
  for (int i = 0; i < nr; ++i) {
    if (pos >= line.size() || line[pos] != ' ') return false;
    ++pos;
    if (pos < line.size() && line[pos] == '-') ++pos;
    const std::size_t digits = pos;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
    const std::size_t n = pos - digits;
    if (n == 0 || n > 10 || (n > 1 && line[digits] == '0')) return false;
    if (line[digits] == '0' && line[digits - 1] == '-') return false;  // "-0"
  }
  return pos == line.size();
}

// Whether a line cut short (the last one of a file) may be the beginning of a line of a block:
// only the characters the lines of a block use.
bool partial_line_ok(const std::string& line) {
  return line.find_first_not_of(" #0123456789.+-EDthesourcdp:") == std::string::npos;
}

// The lines 5 .. 6+nt-1 of the block of (t, c) as written from the data record `rec` of the
// collection file (the coseismic values, exponents and samples of that block).
std::vector<std::string> lines_from_record(const std::string& rec, int nr, int nt) {
  std::vector<std::string> lines;
  std::vector<double> cos(static_cast<std::size_t>(nr));
  for (int ir = 0; ir < nr; ++ir) cos[static_cast<std::size_t>(ir)] = get_le<double>(rec.data() + 8 * ir);
  std::string l;
  append_coseismic_line(l, cos.data(), nr);
  lines.push_back(l);
  std::vector<std::int32_t> row(static_cast<std::size_t>(nr));
  const char* p = rec.data() + 8 * static_cast<std::size_t>(nr);
  for (int it = 1; it <= nt; ++it) {  // the exponents, then samples 2..nt
    for (int ir = 0; ir < nr; ++ir, p += 4) row[static_cast<std::size_t>(ir)] = get_le<std::int32_t>(p);
    l.clear();
    append_int_row(l, row.data(), nr);
    lines.push_back(l);
  }
  return lines;
}

// ---- scans ----------------------------------------------------------------------------------

// The collection file: how many units it holds in full (their receiver and source records as
// this input's), and that what follows them is the beginning of the next unit.
std::int64_t scan_collection(const FileCheck& fc, const FreshRun& fresh, const RunParams& par,
                             const LayerModel& model) {
  std::ifstream f(fc.name, std::ios::binary);
  if (!f) refuse(fc.name, msg::RESUME_UNREADABLE);
  const std::int64_t n_units = fresh.units();
  std::int64_t n = 0;
  for (;; ++n) {
    const std::uintmax_t begin = collection_unit_offset(par, model, n);
    if (begin >= fc.size) break;
    if (n == n_units) refuse(fc.name, msg::RESUME_AFTER_LAST);
    const std::string want = fresh.unit_records(n);
    const std::string got = read_bytes(f, fc.name, begin, want.size());
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    if (diff.first != got.end()) {
      const bool in_receiver = fresh.source_of(n) == 0 &&
                               static_cast<std::uintmax_t>(diff.first - got.begin()) < RECEIVER_RECORD_SIZE;
      refuse(fc.name, fresh.where(n, in_receiver) + msg::RESUME_RECORD_DIFFERS);
    }
    if (collection_unit_offset(par, model, n + 1) > fc.size) break;  // the unit is cut short
  }
  return n;
}

// One table: its complete blocks (checked line by line), and the byte offset after each.
struct TableScan {
  std::vector<std::uintmax_t> block_end;
};

TableScan scan_table(const FileCheck& fc, const std::string& head_text, int t, int c,
                     const FreshRun& fresh,
                     const RunParams& par, const LayerModel& model, std::int64_t coll_units,
                     std::ifstream& coll) {
  TableScan ts;
  std::ifstream f(fc.name, std::ios::binary);
  if (!f) refuse(fc.name, msg::RESUME_UNREADABLE);
  f.seekg(static_cast<std::streamoff>(fc.head_size));
  const int nr = par.nr, nt = par.nt;
  const int block_lines = 6 + (nt - 1);
  const std::string coll_name = collection_name(par);
  std::uintmax_t pos = fc.head_size;
  long lineno = static_cast<long>(std::count(head_text.begin(), head_text.end(), '\n'));
  std::string line;
  for (int j = 0; j < par.nzs; ++j) {
    // The lines this block must have: its head exactly; the rest exactly as the collection
    // file's record when that holds the unit, else any line of the right form.
    std::vector<std::string> want;
    const std::string head = fresh.block_head_of(j);
    for (std::size_t a = 0, b; (b = head.find('\n', a)) != std::string::npos; a = b + 1)
      want.push_back(head.substr(a, b - a));
    const int pair = collection_pair_index(t, c);
    const bool from_collection = pair >= 0 && j < coll_units;
    if (from_collection) {
      const std::uintmax_t rec = collection_unit_offset(par, model, j) +
                                 (j == 0 ? RECEIVER_RECORD_SIZE : 0) + SOURCE_RECORD_SIZE +
                                 static_cast<std::uintmax_t>(pair) * data_record_size(nr, nt);
      for (std::string& l : lines_from_record(
               read_bytes(coll, coll_name, rec, data_record_size(nr, nt)), nr, nt))
        want.push_back(std::move(l));
    }
    for (int k = 0; k < block_lines; ++k) {
      if (!std::getline(f, line)) {
        if (f.bad()) refuse(fc.name, msg::RESUME_UNREADABLE);
        return ts;  // the file ends before this line
      }
      ++lineno;
      const bool cut = f.eof();  // the last line of the file, without its line end
      const auto at = static_cast<std::size_t>(k);
      bool ok;
      if (at < want.size()) {
        ok = cut ? want[at].compare(0, line.size(), line) == 0 && line.size() <= want[at].size()
                 : line == want[at];
      } else if (cut) {
        ok = partial_line_ok(line);
      } else {
        ok = k == 4 ? coseismic_line_ok(line, nr) : int_row_ok(line, nr);
      }
      if (!ok) {
        std::string what = msg::RESUME_LINE + std::to_string(lineno) + msg::RESUME_BLOCK +
                           std::to_string(j + 1) + msg::RESUME_BLOCK_TAIL;
        if (at < want.size()) {
          what += k >= 4 ? msg::RESUME_NOT_AS_COLLECTION : msg::RESUME_DIFFERS;
          what += msg::RESUME_IN_FILE + line_at(line, 0) + msg::RESUME_THIS_INPUT + line_at(want[at], 0);
        } else {
          what += msg::RESUME_NOT_WRITTEN;
        }
        refuse(fc.name, what);
      }
      if (cut) return ts;
      pos += line.size() + 1;
    }
    ts.block_end.push_back(pos);
  }
  if (f.peek() != std::char_traits<char>::eof()) refuse(fc.name, msg::RESUME_TEXT_AFTER);
  return ts;
}

}  // namespace

std::uintmax_t data_record_size(int nr, int nt) {
  return static_cast<std::uintmax_t>(nr) * (4 * static_cast<std::uintmax_t>(nt) + 8);
}

std::uintmax_t collection_unit_offset(const RunParams& par, const LayerModel& model,
                                      std::int64_t u) {
  const std::uintmax_t head = 84 + 56 * static_cast<std::uintmax_t>(model.nlay);
  const std::uintmax_t unit = SOURCE_RECORD_SIZE + static_cast<std::uintmax_t>(collection_pairs()) *
                                                       data_record_size(par.nr, par.nt);
  const auto nzs = static_cast<std::uintmax_t>(par.nzs);
  const std::uintmax_t receiver = RECEIVER_RECORD_SIZE + nzs * unit;
  const auto i = static_cast<std::uintmax_t>(u) / nzs, j = static_cast<std::uintmax_t>(u) % nzs;
  return head + i * receiver + (j == 0 ? 0 : RECEIVER_RECORD_SIZE + j * unit);
}

ResumePoint inspect_output(const RunSetup& setup, bool lock_found) {
  const RunParams& par = setup.par;
  const LayerModel& model = setup.model;
  const FreshRun fresh(setup);
  ResumePoint p;
  p.units = fresh.units();

  // The headers and leading records of every file, in the order the run creates them.
  struct Table {
    int t, c;
    FileCheck fc;
  };
  std::vector<Table> tables;
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      if (compsel(t, c)) tables.push_back({t, c, check_head(table_name(par, t, c), fresh.header(t, c), false)});
  const FileCheck coll = check_head(collection_name(par), fresh.head(), true);

  std::vector<const FileCheck*> all;
  for (const Table& tb : tables) all.push_back(&tb.fc);
  all.push_back(&coll);
  const bool results = std::any_of(all.begin(), all.end(), [](const FileCheck* fc) {
    return fc->head == Head::Complete && fc->size > fc->head_size;
  });
  for (const FileCheck* fc : all) {
    if (fc->head == Head::Complete) continue;
    if (results) refuse(fc->name, fc->head == Head::Missing ? msg::RESUME_MISSING : msg::RESUME_HEADER_CUT);
  }
  if (!results) {
    // Stopped before its first block or record: nothing to keep. A run leaves its lock file
    // before it creates any output file; with neither there is no run.
    const bool none = std::all_of(all.begin(), all.end(),
                                  [](const FileCheck* fc) { return fc->head == Head::Missing; });
    if (none && !lock_found) refuse(all.front()->name, msg::RESUME_NO_RUN);
    p.fresh = true;
    return p;
  }

  const std::int64_t coll_units = scan_collection(coll, fresh, par, model);
  std::ifstream coll_in(coll.name, std::ios::binary);
  std::int64_t kept = coll_units, most = coll_units;
  const FileCheck* limiting = &coll;
  std::vector<TableScan> scans;
  for (const Table& tb : tables) {
    scans.push_back(scan_table(tb.fc, fresh.header(tb.t, tb.c), tb.t, tb.c, fresh, par, model,
                               coll_units, coll_in));
    const auto blocks = static_cast<std::int64_t>(scans.back().block_end.size());
    // A table holds the units of the first receiver depth only: all of them when it has a
    // block for every source depth.
    const std::int64_t units = blocks == par.nzs ? p.units : blocks;
    most = std::max(most, blocks);
    if (units < kept) {
      kept = units;
      limiting = &tb.fc;
    }
  }
  p.kept = kept;
  if (most > kept + 1) p.limiting_file = limiting->name;

  for (std::size_t k = 0; k < tables.size(); ++k) {
    const auto& ends = scans[k].block_end;
    const std::int64_t blocks = std::min<std::int64_t>(kept, par.nzs);
    p.cuts.push_back({tables[k].fc.name, blocks == 0 ? tables[k].fc.head_size
                                                     : ends[static_cast<std::size_t>(blocks - 1)]});
  }
  p.cuts.push_back({coll.name, collection_unit_offset(par, model, kept)});
  return p;
}

ResumePoint check_resume(const RunSetup& setup, const RunLock& lock, std::ostream& out) {
  const bool recorded =
      lock.found() && check_run_record(lock.found_text(), setup.par, *setup.method, lock.name());
  const ResumePoint p = inspect_output(setup, lock.found());
  if (p.kept == p.units && !p.fresh) {
    out << msg::RESUME_NOTHING << p.units << msg::RESUME_NOTHING_TAIL << '\n';
    return p;
  }
  if (p.kept > 0 && !recorded) out << msg::RESUME_NO_RECORD << '\n';
  out << msg::RESUME_KEPT << p.kept << msg::RESUME_KEPT_OF << p.units << msg::RESUME_KEPT_UNITS
      << p.units - p.kept << msg::RESUME_KEPT_COMPUTED << '\n';
  if (!p.limiting_file.empty())
    out << msg::RESUME_LIMITING << p.limiting_file << msg::RESUME_LIMITING_TAIL << '\n';
  return p;
}

void cut_output(const ResumePoint& p) {
  for (const ResumePoint::Cut& c : p.cuts) {
    std::error_code ec;
    if (fs::file_size(c.name, ec) == c.size && !ec) continue;
    fs::resize_file(c.name, c.size, ec);
    if (ec) throw TiraxError(std::string(msg::ERR_CUT_OUTPUT) + c.name);
  }
}

}  // namespace tirax
