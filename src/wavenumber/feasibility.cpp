#include "wavenumber/feasibility.hpp"

#include <array>
#include <string>

#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"
#include "model/layers.hpp"
#include "wavenumber/addback.hpp"
#include "wavenumber/cdc3d0.hpp"

namespace tirax {
namespace {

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

}  // namespace

void check_length_scale(const RunParams& par) {
  const double r = par.r[0];
  for (int j = 0; j < par.nzs; ++j) {
    const double zs = par.zs(j);
    for (int i : receivers_near(par, zs)) {
      if (i < 0) continue;
      const double dz = par.zrec(i) - zs;
      const double rsmooth = smoothing_length(par.dr1, dz, r);
      if (!(rsmooth >= RSMOOTH_MIN)) {
        throw input_line_error(msg::ERR_NO_LENGTH_SCALE, par.distance_line.lineno,
                               par.distance_line.text);
      }
    }
  }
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

}  // namespace tirax
