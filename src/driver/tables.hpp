#pragma once
// The Green's-function text tables: one file per selected (source type, component), a
// 27-line header and one block per source depth. Blocks hold the coseismic values as reals
// and the postseismic samples as integers with one decimal exponent per distance:
//   value of time sample it at distance ir  ~  integer(it, ir) * 10^idec(ir).
#include <array>
#include <cstdint>
#include <string>

#include "common/state.hpp"
#include "driver/outfile.hpp"

namespace tirax {

// Time sample n (1-based, n = 1..nt) of a packed series; `s` points at slot -1 of the series.
// Sample n is the double at position n-1 from the start of slot 1: the real part of slot
// (n+1)/2 for odd n, the imaginary part of slot n/2 for even n.
inline double& packed_sample(cplx* s, int n) {
  return reinterpret_cast<double*>(&series_slot(s, 1))[n - 1];
}
inline double packed_sample(const cplx* s, int n) {
  return reinterpret_cast<const double*>(&series_slot(s, 1))[n - 1];
}

// Decimal scaling of (t, c) for distances 0..nr-1, in place on the packed series: sample 1 is
// set to 0, then every one of the 2*M doubles of slots 1..M (M = nt/2 rounded up, so for odd nt
// the unused double after the last sample takes part) is multiplied by 10^-idec(ir), where
// idec(ir) = trunc(log10 m) - 4 and m is the largest magnitude among them (idec = 0 and no
// scaling when m = 0). Values that are not finite take no part in m and stay as they are.
void decimal_scale(GreenBuffer& grn, int t, int c, int nr, int nt, int* idec);

// Nearest integer, halves away from zero. Not finite or beyond the int32 range: INT32_MIN,
// which the writers treat as "no number".
std::int32_t round_sample(double v);

// The compact integer row: " v" for v >= 0, " -|v|" for v < 0, plain decimal digits, no line
// end. Appends to `line`.
void append_int_row(std::string& line, const std::int32_t* v, int n);
// One scaled sample of a row: like append_int_row of round_sample(x); a value that is not a
// finite number, or too large for an int32, is written as NaN, Infinity or -Infinity.
void append_sample(std::string& line, double x);

// The 46 text tables of a run.
class TableSet {
 public:
  // Creates every selected file and writes its header. `sub` is the sublayer stack for
  // (zrec1, zs = 0); its receiver layer supplies the uniform site parameters; header line 5
  // names the computing method.
  void create(const RunParams& par, const Method& method, const LayerModel& model,
              const Sublayers& sub);
  // Opens every selected file to append blocks (a resumed run).
  void append(const RunParams& par);
  // Appends a block made by table_block to the table of (t, c) and flushes it.
  void write_text(int t, int c, const std::string& block);
  void close_all();

 private:
  // Index layout: [t * NCOMP + c]; files of unselected pairs stay closed.
  std::array<OutFile, NSRC * NCOMP> files_;
};

// Header lines of the table of (t, c), each ending in '\n' (exposed for tests).
std::string table_header(const RunParams& par, const Method& method, const LayerModel& model,
                         const Sublayers& sub, int t, int c);
// Text of the block of source depth j (0-based) for (t, c), lines ending in '\n'.
std::string table_block(int j, double zs, const LayerModel& model, int lsrc_layer,
                        const double* cos, const int* idec, const GreenBuffer& grn, int t, int c,
                        int nr, int nt);
// The first four lines of the block of source depth j (0-based): two rules around "# the  j.
// source depth:" and the source-layer line (zs and the six parameters of model layer
// lsrc_layer), each ending in '\n'. The same for every (t, c).
std::string block_head(int j, double zs, const LayerModel& model, int lsrc_layer);
// The coseismic line of a block without its line end: E14.6 of cos[0..nr-1]. Appends to `line`.
void append_coseismic_line(std::string& line, const double* cos, int nr);
// Output file name of (t, c): outdir + fileroot + extension.
std::string table_name(const RunParams& par, int t, int c);

}  // namespace tirax
