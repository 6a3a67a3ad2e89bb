#pragma once
// Parts of the kernels that do not depend on the frequency, kept per wavenumber sample.
//
// Within one sub-profile the frequency samples of the spectral loop integrate over the same
// wavenumber grid, and an elastic model layer has the same moduli at every frequency. So at a
// given wavenumber sample the layer matrices of elastic sublayers, the upper solution when every
// layer above the source is elastic, the lower solution when every layer from the source down
// is elastic, and the reference half-space kernels when the receiver layer is elastic are the
// same numbers at every frequency. They are formed once and copied thereafter; the copies are
// the same bits the computation gives (it has no state: the same inputs give the same bits).
//
// Validity rests on bitwise comparisons, never on assumptions about the rheology: every entry
// holds the wavenumber it was made for, and a tag of the inputs it was made from. prepare()
// compares the moduli of every layer (and the geometry, gravity and surface condition) with
// those of the previous integration bit for bit and gives every part whose inputs changed a new
// tag; tags are never reused, so an entry with an old tag is never read.
//
// Warnings: an evaluation that warns (a singular layer matrix, a singular source level) stores
// nothing, so every stored part was made without a warning, and skipping its computation skips
// none. Entries that would have warned are computed again each time, and warn again.
//
// Memory: samples 0 .. capacity-1 of the grid are held, within a fixed budget; later samples
// are computed as before. Storage is allocated by prepare(), before the wavenumber loop, and
// only grows.
#include <cstdint>
#include <vector>

#include "kernels/workspace.hpp"

namespace tirax {

struct KernelCache {
  // Upper bound of the memory one cache holds (per thread).
  static constexpr std::size_t BUDGET_BYTES = std::size_t(48) << 20;

  // Parts of one wavenumber sample that are not per sublayer.
  struct Sample {
    double k_up = 0, k_lo = 0, k_ref = 0;
    std::uint64_t tag_up = 0, tag_lo = 0, tag_ref = 0;
    Mat63 yup, yrup, ylo, yrlo;  // upper and lower solutions after their propagation
    Kern kernref;                // reference half-space kernels
  };
  // Layer matrices of one sublayer at one sample.
  struct Mats {
    double k = 0;
    std::uint64_t tag = 0;
    Mat6 a, b;
  };

  // Makes the cache describe the inputs of the next integration: la_ref, mu_ref are the moduli
  // of the reference half-space (in.jumps holds their jump vectors); want is the number of
  // samples worth holding (the previous integration's count). Outside the wavenumber loop: it
  // may allocate.
  void prepare(const KernelInput& in, cplx la_ref, cplx mu_ref, long want);

  // Samples 0 .. capacity-1 are held.
  long capacity() const { return nsample_; }
  bool holds(long i) const { return i >= 0 && i < nsample_; }

  // What an evaluation at sample i may read and store.
  bool upper_cacheable() const { return up_ok_; }
  bool lower_cacheable() const { return lo_ok_; }
  bool ref_cacheable() const { return ref_ok_; }
  // Slot of sublayer j among the held layer matrices, -1 when they are not held.
  int slot(int j) const { return slot_[j]; }

  Sample& sample(long i) { return samples_[static_cast<std::size_t>(i)]; }
  Mats& mats(long i, int slot) {
    return mats_[static_cast<std::size_t>(i) * static_cast<std::size_t>(nslot_) + slot];
  }
  std::uint64_t tag_up() const { return tag_up_; }
  std::uint64_t tag_lo() const { return tag_lo_; }
  std::uint64_t tag_ref() const { return tag_ref_; }
  std::uint64_t tag_layer(int l) const { return tag_layer_[l]; }

 private:
  std::uint64_t fresh() { return ++counter_; }
  void reset(const KernelInput& in);

  std::uint64_t counter_ = 0;
  bool configured_ = false;
  // Inputs of the previous integration, compared bit for bit.
  Sublayers sub_;
  int nlay_ = 0;
  double gfactor_ = 0, buoymax_ = 0;
  int surfwater_ = 0;
  bool conditioned_ = false;  // the layer matrices' basis (the default or the conditioned one)
  std::array<double, LMAX> rho_{};
  std::array<cplx, LMAX> la_{}, mu_{};
  cplx la_ref_, mu_ref_;
  std::array<cplx, 8 * NSRC> rjump0_{}, rjump1_{};
  // Current tags.
  std::array<std::uint64_t, LMAX> tag_layer_{};
  std::uint64_t tag_up_ = 0, tag_lo_ = 0, tag_ref_ = 0;
  bool up_ok_ = false, lo_ok_ = false, ref_ok_ = false;
  std::array<int, NSUBMAX> slot_{};
  int nslot_ = 0;
  long nsample_ = 0;
  std::vector<Sample> samples_;
  std::vector<Mats> mats_;
};

// Where an evaluation finds its cache: the cache and the sample index (null: no cache).
struct KernelCacheRef {
  KernelCache* cache = nullptr;
  long sample = -1;
  bool active() const { return cache != nullptr && cache->holds(sample); }
};

}  // namespace tirax
