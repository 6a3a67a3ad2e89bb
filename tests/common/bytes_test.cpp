// The byte writer and reader of the binary formats: least significant byte first on any
// machine, and every value read back as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "common/bytes.hpp"

namespace tirax {
namespace {

TEST(Bytes, LittleEndianLayoutAndRoundTrip) {
  std::string b;
  put_i32(b, 0x01020304);
  put_i32(b, std::numeric_limits<std::int32_t>::min());
  put_f64(b, 1.0);  // IEEE 754: 0x3FF0000000000000
  put_u64(b, 0x1122334455667788ULL);
  ASSERT_EQ(b.size(), 24u);
  EXPECT_EQ(b.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(b.substr(4, 4), std::string("\x00\x00\x00\x80", 4));
  EXPECT_EQ(b.substr(8, 8), std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
  EXPECT_EQ(b.substr(16, 8), std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
  EXPECT_EQ(get_le<std::int32_t>(b.data()), 0x01020304);
  EXPECT_EQ(get_le<std::int32_t>(b.data() + 4), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(get_le<double>(b.data() + 8), 1.0);
  EXPECT_EQ(get_le<std::uint64_t>(b.data() + 16), 0x1122334455667788ULL);
}

}  // namespace
}  // namespace tirax
