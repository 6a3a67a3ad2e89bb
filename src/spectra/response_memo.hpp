#pragma once
// Responses of the wavenumber integration kept for a second, identical request.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/state.hpp"

namespace tirax {

// Responses kept for a second request. The cut-off search probes the spectrum at frequency
// indices 0, 1, 3, 7, ... with the final wavenumber step, and the frequency loop then asks for
// the same responses again: exact duplicates (the same frequency, step, sample count and
// accuracy), one integration saved per probe. A response is kept with the console lines its
// evaluation printed, its warning count and whether its integration was cut at the sample
// limit; a repeated request gets a copy of the slot and the same lines, warnings and cut count,
// as if it had been computed again. Only responses with the step of the latest request are
// kept (a new step clears the store: the refinement never returns to a step it left), at most
// CAPACITY of them, so the probes, which come first with the final step, find room.
class ResponseMemo {
 public:
  static constexpr int CAPACITY = 16;

  struct Key {
    RunMode mode;
    int ir1, ir2, nk, nmax;
    double s_re, s_im, dk, acc;
  };
  struct Entry {
    Key key;
    std::vector<cplx> values;  // component-major: [((c * NSRC) + t) * nr + ir - ir1]
    std::string console;
    int nwarn = 0;
    bool cut = false;
  };

  // What the evaluation of a kept response printed and counted.
  struct Hit {
    std::string console;
    int nwarn = 0;
    bool cut = false;
  };

  // Copies a kept response into `slot` and returns what its evaluation printed and counted, or
  // nothing when there is none. Everything is copied under the lock: the pieces of a
  // sub-profile keep and find responses at the same time, and a response kept meanwhile may
  // move the entries.
  std::optional<Hit> find(const Key& key, GreenBuffer& grn, int slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_) {
      if (!same(e.key, key)) continue;
      const int nr = key.ir2 - key.ir1 + 1;
      std::size_t n = 0;
      for (int c = 0; c < NCOMP; ++c)
        for (int t = 0; t < NSRC; ++t)
          for (int ir = 0; ir < nr; ++ir) grn.at(slot, key.ir1 + ir, c, t) = e.values[n++];
      return Hit{e.console, e.nwarn, e.cut};
    }
    return std::nullopt;
  }

  // Keeps the response now in `slot`, if there is room.
  void keep(const Key& key, const GreenBuffer& grn, int slot, std::string console, int nwarn,
            bool cut) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!entries_.empty() &&
        (!same_bits(entries_.front().key.dk, key.dk) || entries_.front().key.nk != key.nk))
      entries_.clear();
    if (static_cast<int>(entries_.size()) >= CAPACITY) return;
    Entry& e = entries_.emplace_back();
    e.key = key;
    const int nr = key.ir2 - key.ir1 + 1;
    e.values.resize(static_cast<std::size_t>(NCOMP) * NSRC * nr);
    std::size_t n = 0;
    for (int c = 0; c < NCOMP; ++c)
      for (int t = 0; t < NSRC; ++t)
        for (int ir = 0; ir < nr; ++ir) e.values[n++] = grn.at(slot, key.ir1 + ir, c, t);
    e.console = std::move(console);
    e.nwarn = nwarn;
    e.cut = cut;
  }

 private:
  static bool same(const Key& a, const Key& b) {
    return a.mode == b.mode && a.ir1 == b.ir1 && a.ir2 == b.ir2 && a.nk == b.nk &&
           a.nmax == b.nmax && same_bits(a.s_re, b.s_re) && same_bits(a.s_im, b.s_im) &&
           same_bits(a.dk, b.dk) && same_bits(a.acc, b.acc);
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace tirax
