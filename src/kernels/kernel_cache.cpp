/*
 * Decides which stored parts of the kernel samples may still be used for the next input. It keeps
 * copies of the inputs, compares them bit for bit with the new ones, and gives a new tag to each
 * part whose inputs changed instead of clearing the storage. `prepare` falls back to `reset` when
 * more than the layer moduli or the reference values differ, and sizes the storage last, because
 * `reset` settles which parts are held.
 */
#include "kernels/kernel_cache.hpp"

#include <algorithm>

#include "common/bytes.hpp"

namespace tirax {

namespace {

bool same_geometry(const Sublayers& a, const Sublayers& b) {
  if (a.nsub != b.nsub || a.lsrc != b.lsrc || a.lrec != b.lrec) return false;
  // Equal counts were checked above, so one bound serves both; entries past nsub are ignored.
  for (int i = 0; i < a.nsub; ++i)
    if (!same_bits(a.hsub[i], b.hsub[i]) || !same_bits(a.zsub[i], b.zsub[i]) ||
        a.lsub[i] != b.lsub[i])
      return false;
  return true;
}

// Samples held at first; more when an integration has needed more (up to the budget).
constexpr long INITIAL_SAMPLES = 2048;

}  // namespace

void KernelCache::reset(const KernelInput& in) {
  const Sublayers& sub = in.sub;
  const LayerModel& model = in.model;
  configured_ = true;
  sub_ = sub;
  nlay_ = model.nlay;
  gfactor_ = in.gfactor;
  buoymax_ = in.buoymax;
  surfwater_ = in.surfwater;
  conditioned_ = in.conditioned_buoyancy;
  for (int l = 0; l < model.nlay; ++l) {
    rho_[l] = model.rho[l];
    la_[l] = in.mod.la_c[l];
    mu_[l] = in.mod.mu_c[l];
    tag_layer_[l] = fresh();
  }
  tag_up_ = fresh();
  tag_lo_ = fresh();
  tag_ref_ = fresh();

  // Only what stays the same from one frequency to the next is worth holding: the parts made
  // of elastic layers alone.
  auto elastic = [&](int i) { return model.elastic[sub.lsub[i]]; };
  // With lsrc = 0 there is nothing above the source to hold.
  up_ok_ = sub.lsrc > 0;
  for (int i = 0; i < sub.lsrc; ++i) up_ok_ = up_ok_ && elastic(i);
  lo_ok_ = true;
  for (int i = sub.lsrc; i < sub.nsub; ++i) lo_ok_ = lo_ok_ && elastic(i);
  ref_ok_ = elastic(sub.lrec);
  nslot_ = 0;
  for (int i = 0; i < sub.nsub; ++i) {
    // A layer matrix is held singly only where its side cannot be held whole. With lsrc = 3 and
    // only sublayer 1 not elastic, sublayers 0, 1 and 2 get slots 0, -1 and 1.
    const bool needed = i < sub.lsrc ? !up_ok_ : !lo_ok_;
    slot_[i] = needed && elastic(i) ? nslot_++ : -1;
  }
  nsample_ = 0;
}

void KernelCache::prepare(const KernelInput& in, cplx la_ref, cplx mu_ref, long want) {
  const Sublayers& sub = in.sub;
  bool same = configured_ && same_geometry(sub_, sub) && nlay_ == in.model.nlay &&
              same_bits(gfactor_, in.gfactor) && same_bits(buoymax_, in.buoymax) &&
              surfwater_ == in.surfwater && conditioned_ == in.conditioned_buoyancy;
  for (int l = 0; same && l < nlay_; ++l) same = same_bits(rho_[l], in.model.rho[l]);
  if (!same) {
    reset(in);
  } else {
    std::array<bool, LMAX> changed{};
    for (int l = 0; l < nlay_; ++l) {
      if (same_bits(la_[l], in.mod.la_c[l]) && same_bits(mu_[l], in.mod.mu_c[l])) continue;
      la_[l] = in.mod.la_c[l];
      mu_[l] = in.mod.mu_c[l];
      tag_layer_[l] = fresh();
      changed[l] = true;
    }
    bool up = false, lo = false;
    // Several sublayers may share a layer, so one changed layer can renew both sides.
    for (int i = 0; i < sub.nsub; ++i)
      if (changed[sub.lsub[i]]) (i < sub.lsrc ? up : lo) = true;
    if (up) tag_up_ = fresh();
    if (lo) tag_lo_ = fresh();
  }
  // Also needed after `reset`, which does not copy these four values.
  if (!same_bits(la_ref_, la_ref) || !same_bits(mu_ref_, mu_ref) ||
      !same_bits(rjump0_, in.jumps.rjump0) || !same_bits(rjump1_, in.jumps.rjump1)) {
    la_ref_ = la_ref;
    mu_ref_ = mu_ref;
    rjump0_ = in.jumps.rjump0;
    rjump1_ = in.jumps.rjump1;
    tag_ref_ = fresh();
  }

  // Storage: per sample the shared parts (when any is held) and the held layer matrices.
  const std::size_t per_sample =
      (up_ok_ || lo_ok_ || ref_ok_ ? sizeof(Sample) : 0) + nslot_ * sizeof(Mats);
  long cap = 0;
  if (per_sample > 0) {
    const long most = static_cast<long>(BUDGET_BYTES / per_sample);
    // The budget wins over the request: if it allows 3000 samples and want is 5000, 3000 are held.
    cap = std::min(most, std::max({nsample_, INITIAL_SAMPLES, want}));
  }
  nsample_ = cap;
  const std::size_t ns = static_cast<std::size_t>(cap);
  // The arrays only grow, so entries already stored survive.
  if (samples_.size() < ns && (up_ok_ || lo_ok_ || ref_ok_)) samples_.resize(ns);
  if (mats_.size() < ns * nslot_) mats_.resize(ns * nslot_);
  if (!(up_ok_ || lo_ok_ || ref_ok_) && nslot_ == 0) nsample_ = 0;
}

}  // namespace tirax
