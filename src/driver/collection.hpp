#pragma once
// The binary collection file "grnfun.all": a little-endian byte stream of int32 and float64
// values without record markers or padding.
//
// Layout:
//   run record (84 bytes): nlay, nr (int32); r1, r2, samp_ratio (f64); nzs (int32); zs1, zs2
//     (f64); nzrec (int32); zrec1, zrec2 (f64); nt (int32); twindow (f64)
//   nlay layer records (56 bytes): thick, la, mu, rho, etk, etm, alpha (f64), top layer first
//   per receiver depth:
//     receiver record (56 bytes): zrec, then la, mu, rho, etk, etm, alpha of its model layer
//     per source depth:
//       source record (60 bytes): M = (nt+1)/2 (int32), zs and the six source-layer values
//       per selected (source type, component) with component Uz..Tr:
//         coseismic values, nr x f64 (unscaled)
//         idec, nr x int32
//         samples 2..nt, nr x int32 each (rounded scaled values; INT32_MIN = not a number)
// Size: 84 + 56 nlay + nzrec (56 + nzs (60 + 34 nr (4 nt + 8))) bytes.
#include <cstdint>
#include <string>

#include "common/state.hpp"
#include "driver/outfile.hpp"

namespace tirax {

// The bytes are written by common/bytes.hpp.

// Name of the collection file: outdir + "grnfun.all".
std::string collection_name(const RunParams& par);

// The bytes of the run record and the layer records, with which the file begins.
std::string collection_head(const RunParams& par, const LayerModel& model);
// The bytes of the receiver record, the source record and the data records of one (source
// type, component) (`grn` already scaled; distances 0..nr-1).
std::string receiver_record(double zrec, const LayerModel& model, int layer);
std::string source_record(int nt, double zs, const LayerModel& model, int layer);
std::string data_record(int t, int c, const double* cos, const int* idec, const GreenBuffer& grn,
                        int nr, int nt);

class CollectionFile {
 public:
  // Creates the file and writes the run record and the layer records.
  void create(const RunParams& par, const LayerModel& model);
  // Opens the file to append records (a resumed run).
  void append(const RunParams& par);
  // Appends records made by the functions above; `flush`: push them to the system and check.
  void write_bytes(const std::string& bytes, bool flush);
  void close();

 private:
  OutFile f_;
};

}  // namespace tirax
