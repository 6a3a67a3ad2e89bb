#include "driver/collection.hpp"

#include "common/bytes.hpp"
#include "driver/tables.hpp"

namespace tirax {
namespace {

void put_layer(std::string& buf, const LayerModel& model, int l) {
  for (double v : model.params(l)) put_f64(buf, v);
}

}  // namespace

std::string collection_name(const RunParams& par) { return par.outdir + "grnfun.all"; }

std::string collection_head(const RunParams& par, const LayerModel& model) {
  std::string buf;
  put_i32(buf, model.nlay);
  put_i32(buf, par.nr);
  put_f64(buf, par.r1);
  put_f64(buf, par.r2);
  put_f64(buf, par.samp_ratio);
  put_i32(buf, par.nzs);
  put_f64(buf, par.zs1);
  put_f64(buf, par.zs2);
  put_i32(buf, par.nzrec);
  put_f64(buf, par.zrec1);
  put_f64(buf, par.zrec2);
  put_i32(buf, par.nt);
  put_f64(buf, par.twindow);
  for (int l = 0; l < model.nlay; ++l) {
    put_f64(buf, model.thick[static_cast<std::size_t>(l)]);
    put_layer(buf, model, l);
  }
  return buf;
}

void CollectionFile::create(const RunParams& par, const LayerModel& model) {
  f_.open(collection_name(par), true);
  f_.write(collection_head(par, model));
  f_.flush_check();
}

void CollectionFile::append(const RunParams& par) { f_.open(collection_name(par), true, true); }

std::string receiver_record(double zrec, const LayerModel& model, int layer) {
  std::string buf;
  put_f64(buf, zrec);
  put_layer(buf, model, layer);
  return buf;
}

std::string source_record(int nt, double zs, const LayerModel& model, int layer) {
  std::string buf;
  put_i32(buf, (nt + 1) / 2);
  put_f64(buf, zs);
  put_layer(buf, model, layer);
  return buf;
}

std::string data_record(int t, int c, const double* cos, const int* idec, const GreenBuffer& grn,
                        int nr, int nt) {
  std::string buf;
  buf.reserve(static_cast<std::size_t>(nr) * (12 + 4 * static_cast<std::size_t>(nt)));
  for (int ir = 0; ir < nr; ++ir) put_f64(buf, cos[ir]);
  for (int ir = 0; ir < nr; ++ir) put_i32(buf, idec[ir]);
  for (int it = 2; it <= nt; ++it) {
    for (int ir = 0; ir < nr; ++ir) {
      put_i32(buf, round_sample(packed_sample(grn.series(ir, c, t), it)));
    }
  }
  return buf;
}

void CollectionFile::write_bytes(const std::string& bytes, bool flush) {
  f_.write(bytes);
  if (flush) f_.flush_check();
}

void CollectionFile::close() { f_.close_check(); }

}  // namespace tirax
