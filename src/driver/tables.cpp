#include "driver/tables.hpp"

#include <charconv>
#include <climits>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/messages.hpp"

namespace tirax {

void decimal_scale(GreenBuffer& grn, int t, int c, int nr, int nt, int* idec) {
  const int m2 = 2 * ((nt + 1) / 2);  // doubles in slots 1..M
  for (int ir = 0; ir < nr; ++ir) {
    cplx* s = grn.series(ir, c, t);
    double* x = &packed_sample(s, 1);
    x[0] = 0.0;  // the coseismic value has been written already
    double m = 0.0;
    for (int i = 0; i < m2; ++i) {
      const double a = std::fabs(x[i]);
      if (std::isfinite(a) && a > m) m = a;
    }
    if (m <= 0.0) {
      idec[ir] = 0;
      continue;
    }
    // Cut toward zero: the largest scaled value lies in [1e4, 1e5) for m >= 1 and in
    // [1e3, 1e4] for m < 1.
    idec[ir] = static_cast<int>(std::trunc(std::log10(m))) - 4;
    double f = std::pow(10.0, -idec[ir]);
    if (std::isfinite(f)) {
      for (int i = 0; i < m2; ++i) x[i] *= f;
    } else {
      // m is so small (subnormal) that 10^-idec overflows: scale in two steps.
      f = std::pow(10.0, -idec[ir] - 300);
      for (int i = 0; i < m2; ++i) x[i] = x[i] * 1e300 * f;
    }
  }
}

std::int32_t round_sample(double v) {
  if (!std::isfinite(v)) return INT32_MIN;
  const double r = std::round(v);  // halves away from zero
  if (r > static_cast<double>(INT32_MAX) || r <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}

namespace {

void append_int(std::string& line, long long v) {
  line += v < 0 ? " -" : " ";
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
  line.append(buf, res.ptr);
}

std::string params_line(double z, const LayerModel& model, int l) {
  std::string s = fmt::E(z, 13, 6);
  for (double v : model.params(l)) s += fmt::E(v, 13, 6);
  return s;
}

}  // namespace

void append_int_row(std::string& line, const std::int32_t* v, int n) {
  for (int i = 0; i < n; ++i) append_int(line, v[i]);
}

void append_sample(std::string& line, double x) {
  const std::int32_t k = round_sample(x);
  if (k != INT32_MIN) {
    append_int(line, k);
  } else if (std::isnan(x)) {
    line += " NaN";
  } else {
    line += x < 0 ? " -Infinity" : " Infinity";
  }
}

std::string table_name(const RunParams& par, int t, int c) {
  return par.outdir + par.fileroot[static_cast<std::size_t>(c)] + SRCEXT[static_cast<std::size_t>(t)];
}

std::string table_header(const RunParams& par, const Method& method, const LayerModel& model,
                         const Sublayers& sub, int t, int c) {
  const std::string hashes32(32, '#');
  const std::string shown = par.inputfile.substr(0, par.inputfile.find(' '));
  std::string h;
  auto line = [&h](const std::string& s) {
    h += s;
    h += '\n';
  };
  line(hashes32);
  line("# The input file used: " + shown);
  line(hashes32);
  line("# Greens function component: " + fmt::A(COMPNAME[static_cast<std::size_t>(c)], 35));
  line(method.header_subtracted);
  line("# Source type: " + fmt::A(SRCNAME[static_cast<std::size_t>(t)], 35));
  line("# Observation distance sampling:");
  line("#    nr        r1[m]        r2[m]  samp_ratio");
  line(fmt::I(par.nr, 7) + fmt::E(par.r1, 14, 6) + fmt::E(par.r2, 14, 6) +
       fmt::F(par.samp_ratio, 10, 4));
  line("# Uniform obs. site parameters:");
  line("#    depth[m]       la[Pa]       mu[Pa]  rho[kg/m^3]    etk[Pa*s]    etm[Pa*s]     alpha");
  line(params_line(par.zrec1, model, sub.lsub[static_cast<std::size_t>(sub.lrec)]));
  line("# Source depth sampling:");
  line("#   nzs       zs1[m]       zs2[m]");
  line(fmt::I(par.nzs, 7) + fmt::D(par.zs1, 14, 6) + fmt::D(par.zs2, 14, 6));
  line("# Time sampling:");
  line("#    nt        t-window[s]");
  line(fmt::I(par.nt, 7) + fmt::E(par.twindow, 24, 16));
  line("# Data in each source depth block");
  line("# ===============================");
  line("# Line 1: source layer parameters");
  line("#  s_depth, la, mu, rho, etk, etm, alpha");
  line("# Line 2: coseismic responses (f(ir,it=1),ir=1,nr)");
  line("# Line 3: (idec(ir),ir=1,nr)(decimal exponents for postseismic responses)");
  line("# Line 4: (f(ir,it=2),ir=1,nr)");
  line("# Line 5: (f(ir,it=3),ir=1,nr)");
  line("#  ...");
  return h;
}

void TableSet::create(const RunParams& par, const Method& method, const LayerModel& model,
                      const Sublayers& sub) {
  for (int t = 0; t < NSRC; ++t) {
    for (int c = 0; c < NCOMP; ++c) {
      if (!compsel(t, c)) continue;
      OutFile& f = files_[static_cast<std::size_t>(t * NCOMP + c)];
      f.open(table_name(par, t, c), false);
      f.write(table_header(par, method, model, sub, t, c));
      f.flush_check();
    }
  }
}

std::string block_head(int j, double zs, const LayerModel& model, int lsrc_layer) {
  const std::string hashes33(33, '#');
  return hashes33 + "\n# the " + fmt::I(j + 1, 2) + ". source depth:\n" + hashes33 + '\n' +
         params_line(zs, model, lsrc_layer) + '\n';
}

void append_coseismic_line(std::string& line, const double* cos, int nr) {
  for (int ir = 0; ir < nr; ++ir) line += fmt::E(cos[ir], 14, 6);
}

void TableSet::append(const RunParams& par) {
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP; ++c)
      if (compsel(t, c)) files_[static_cast<std::size_t>(t * NCOMP + c)].open(table_name(par, t, c), false, true);
}

std::string table_block(int j, double zs, const LayerModel& model, int lsrc_layer,
                        const double* cos, const int* idec, const GreenBuffer& grn, int t, int c,
                        int nr, int nt) {
  std::string b;
  b.reserve(static_cast<std::size_t>(nr) * (14 + 7 * static_cast<std::size_t>(nt)) + 256);
  b += block_head(j, zs, model, lsrc_layer);
  append_coseismic_line(b, cos, nr);
  b += '\n';
  for (int ir = 0; ir < nr; ++ir) append_int(b, idec[ir]);
  b += '\n';
  for (int it = 2; it <= nt; ++it) {
    for (int ir = 0; ir < nr; ++ir) append_sample(b, packed_sample(grn.series(ir, c, t), it));
    b += '\n';
  }
  return b;
}

void TableSet::write_text(int t, int c, const std::string& block) {
  OutFile& f = files_[static_cast<std::size_t>(t * NCOMP + c)];
  f.write(block);
  f.flush_check();
}

void TableSet::close_all() {
  for (OutFile& f : files_) f.close_check();
}

}  // namespace tirax
