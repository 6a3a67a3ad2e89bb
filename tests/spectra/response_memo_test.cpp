// The store of responses answers only a request equal in every field to a kept one, with the
// kept values, console lines, warning count and cut flag; a new wavenumber step clears it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "spectra/response_memo.hpp"

namespace tirax {
namespace {

constexpr int NR = 6;

void fill(GreenBuffer& grn, int slot, double base) {
  for (int c = 0; c < NCOMP; ++c)
    for (int t = 0; t < NSRC; ++t)
      for (int ir = 0; ir < NR; ++ir) grn.at(slot, ir, c, t) = cplx(base + ir + 10 * c, -t - 0.5);
}

TEST(ResponseMemo, AnswersOnlyTheSameRequestWithWhatItKept) {
  GreenBuffer grn;
  grn.allocate(NR, 8);
  const ResponseMemo::Key key{RunMode::transient, 1, 4, 800, 100000, 1.0e-9, 2.5e-8, 3.0e-6, 0.05};
  fill(grn, 1, 7.0);
  grn.at(1, 2, 3, 1) = cplx(-0.0, 0.0);  // a signed zero survives
  ResponseMemo memo;
  memo.keep(key, grn, 1, " a warning\n", 1, true);

  // every field of the request takes part
  std::vector<ResponseMemo::Key> others(9, key);
  others[0].mode = RunMode::relaxed;
  others[1].ir1 = 0;
  others[2].ir2 = 5;
  others[3].nk = 801;
  others[4].nmax = 99999;
  others[5].s_re = 1.0000000000000002e-9;
  others[6].s_im = -2.5e-8;
  others[7].acc = 0.01;
  others[8].s_im = 2.5000000000000004e-8;
  for (std::size_t i = 0; i < others.size(); ++i)
    EXPECT_FALSE(memo.find(others[i], grn, 3)) << "variant " << i;

  for (int c = 0; c < NCOMP; ++c)
    for (int t = 0; t < NSRC; ++t)
      for (int ir = 0; ir < NR; ++ir) grn.at(3, ir, c, t) = cplx(99.0, 99.0);
  const std::optional<ResponseMemo::Hit> hit = memo.find(key, grn, 3);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->console, " a warning\n");
  EXPECT_EQ(hit->nwarn, 1);
  EXPECT_TRUE(hit->cut);
  for (int c = 0; c < NCOMP; ++c)
    for (int t = 0; t < NSRC; ++t)
      for (int ir = 0; ir < NR; ++ir) {
        const cplx want = ir >= 1 && ir <= 4 ? grn.at(1, ir, c, t) : cplx(99.0, 99.0);
        const cplx got = grn.at(3, ir, c, t);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << ir << " " << c << " " << t;
      }

  // a request with another step clears what was kept
  ResponseMemo::Key finer = key;
  finer.dk = 1.5e-6;
  fill(grn, 2, 3.0);
  memo.keep(finer, grn, 2, "", 0, false);
  EXPECT_FALSE(memo.find(key, grn, 3));
  EXPECT_TRUE(memo.find(finer, grn, 3));
}

TEST(ResponseMemo, KeepsAtMostItsCapacity) {
  GreenBuffer grn;
  grn.allocate(NR, 4);
  fill(grn, 1, 1.0);
  ResponseMemo memo;
  ResponseMemo::Key key{RunMode::transient, 0, NR - 1, 800, 100000, 1.0e-9, 0.0, 3.0e-6, 0.05};
  for (int j = 0; j <= ResponseMemo::CAPACITY; ++j) {
    key.s_im = j * 1.0e-8;
    memo.keep(key, grn, 1, "", 0, false);
  }
  key.s_im = (ResponseMemo::CAPACITY - 1) * 1.0e-8;
  EXPECT_TRUE(memo.find(key, grn, 2));
  key.s_im = ResponseMemo::CAPACITY * 1.0e-8;
  EXPECT_FALSE(memo.find(key, grn, 2));
}

// The pieces of a sub-profile keep and find responses at the same time: what a find returns
// stays whole while another piece keeps more (the entries move as they are added). Many rounds,
// so that a find falls between a keep's move and its end now and then.
TEST(ResponseMemo, FindsWhileAnotherPieceKeeps) {
  const ResponseMemo::Key key{RunMode::transient, 0, NR - 1, 800, 100000,
                              1.0e-9,             0.0, 3.0e-6, 0.05};
  const std::string line(200, 'w');  // longer than a short string's own storage
  for (int round = 0; round < 300; ++round) {
    ResponseMemo memo;
    {
      GreenBuffer grn;
      grn.allocate(NR, 4);
      fill(grn, 1, 1.0);
      memo.keep(key, grn, 1, line, 1, false);
    }
    std::atomic<bool> kept{false};
    std::thread keeper([&] {
      GreenBuffer grn;
      grn.allocate(NR, 4);
      fill(grn, 1, 2.0);
      for (int j = 1; j < ResponseMemo::CAPACITY; ++j) {
        ResponseMemo::Key other = key;
        other.s_im = j * 1.0e-8;
        memo.keep(other, grn, 1, line, 0, false);
      }
      kept = true;
    });
    GreenBuffer grn;
    grn.allocate(NR, 4);
    int wrong = 0;
    while (!kept) {
      const std::optional<ResponseMemo::Hit> hit = memo.find(key, grn, 2);
      wrong += !hit || hit->console != line;
    }
    keeper.join();
    ASSERT_EQ(wrong, 0) << "round " << round;
  }
}

}  // namespace
}  // namespace tirax
