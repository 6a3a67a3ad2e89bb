#include "driver/input.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/freeformat.hpp"
#include "wavenumber/feasibility.hpp"

namespace tirax {
namespace {

// Every frequency quantity of a run is below this multiple of the frequency step.
constexpr double FREQ_SPAN = 1.0e5;
// Largest la/mu of a solid profile point: at la/mu = 1/eps (4.5e15) la + 2 mu rounds to la and
// the P-SV layer matrices become singular; 1e12 keeps four digits of the shear terms.
constexpr double LA_MU_MAX = 1.0e12;
// The model is a flat half-space; a depth below the Earth's centre has no meaning.
constexpr double ZMAX = 6371.0e3;  // Earth's radius [m]
// Nor an epicentral distance beyond the antipode: pi times the Earth's radius, 20015 km.
constexpr double RMAX = 20015.0e3;  // [m]

// ---- the meaning of each data line, in SI units ------------------------------------------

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
