// A whole run of the program with three receiver depths: the text tables hold the first
// receiver depth only, the collection file all three, byte for byte as laid out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/types.hpp"
#include "driver/driver_test_util.hpp"

namespace tirax {
namespace {

using namespace tirax::testing;

template <class T>
T read_at(const std::string& b, std::size_t off) {
  T v;
  std::memcpy(&v, b.data() + off, sizeof(T));
  return v;
}

std::vector<double> reals_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}
std::vector<long long> ints_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<long long> v;
  for (long long x; in >> x;) v.push_back(x);
  return v;
}

TEST(ReceiverDepths, TablesHoldFirstDepthCollectionHoldsAll) {
  TempDir tmp;
  const int nr = 2, nzs = 2, nzrec = 3, nt = 2, nlay = 2;
  const std::vector<std::string> data = {
      "0.0  4.0  2.0  1",  // receivers at 0, 2 and 4 km
      "2  10.0  20.0  1.0",
      "2  6.0  12.0",
      "2  365.0",
      "0.1",
      "1.0",
      "'./out/'",
      "'uz' 'ur' 'ut'",
      "'szz' 'srr' 'stt' 'szr' 'srt' 'stz'",
      "'tr' 'tt' 'rot' 'gd' 'gr'",
      "3",
      "1  0.0  6.0  3.46  2700.0  0.0  0.0  1.0",
      "2 20.0  6.0  3.46  2700.0  0.0  0.0  1.0",
      "3 20.0  8.0  4.5   3300.0  0.0  1.0e18  1.0",
  };
  fs::create_directories(tmp.path / "out");
  write_file(tmp.path / "in.inp", input_text(data));
  const ProcessResult r = run_binary(tmp.path, "in.inp");
  ASSERT_EQ(r.status, 0) << r.out;

  const std::string b = read_file(tmp.path / "out" / "grnfun.all");
  const std::size_t per_pair = nr * (8 + 4 * nt);
  const std::size_t per_source = 60 + 34 * per_pair;
  const std::size_t per_receiver = 56 + nzs * per_source;
  ASSERT_EQ(b.size(), 84 + 56 * nlay + nzrec * per_receiver);
  ASSERT_EQ(read_at<int32_t>(b, 0), nlay);

  // Offset of the data records of pair p (0..33) for receiver i and source j.
  auto pair_at = [&](int i, int j, int p) {
    return 84 + 56 * nlay + i * per_receiver + 56 + j * per_source + 60 + p * per_pair;
  };
  for (int i = 0; i < nzrec; ++i)
    EXPECT_EQ(read_at<double>(b, 84 + 56 * nlay + i * per_receiver), 2000.0 * i);

  // Every text table: nzs blocks equal to the records of the first receiver depth.
  int p = 0;  // pair index in the collection file
  for (int t = 0; t < NSRC; ++t)
    for (int c = 0; c < NCOMP_COLLECTION; ++c) {
      if (!compsel(t, c)) continue;
      const std::string roots[] = {"uz", "ur", "ut", "szz", "srr", "stt", "szr", "srt", "stz", "tr"};
      const auto lines = read_lines(tmp.path / "out" / (roots[c] + SRCEXT[t]));
      ASSERT_EQ(lines.size(), 27u + nzs * (6u + nt - 1)) << roots[c] << SRCEXT[t];
      for (int j = 0; j < nzs; ++j) {
        SCOPED_TRACE(::testing::Message() << roots[c] << SRCEXT[t] << " source " << j);
        const std::size_t blk = 27 + j * (6 + nt - 1);
        const auto cos = reals_of(lines[blk + 4]);
        const auto idec = ints_of(lines[blk + 5]);
        const auto post = ints_of(lines[blk + 6]);
        ASSERT_EQ(cos.size(), static_cast<std::size_t>(nr));
        const std::size_t off = pair_at(0, j, p);
        for (int ir = 0; ir < nr; ++ir) {
          const double v = read_at<double>(b, off + 8 * ir);
          EXPECT_NEAR(cos[ir], v, 5e-6 * std::abs(v));  // six digits
          EXPECT_EQ(idec[ir], read_at<int32_t>(b, off + 8 * nr + 4 * ir));
          EXPECT_EQ(post[ir], read_at<int32_t>(b, off + 12 * nr + 4 * ir));
        }
      }
      ++p;
    }
  ASSERT_EQ(p, 34);

  // The deeper receivers see other values: the coseismic Uz of the strike-slip differs.
  const std::size_t uz_ss = 7;
  for (int i = 1; i < nzrec; ++i)
    EXPECT_NE(read_at<double>(b, pair_at(i, 0, uz_ss) + 8), read_at<double>(b, pair_at(0, 0, uz_ss) + 8));
}

}  // namespace
}  // namespace tirax
