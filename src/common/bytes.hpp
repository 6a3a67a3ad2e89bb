#pragma once
// Little-endian bytes: the one writer and reader of the binary formats of TIRAX (the collection
// file, its reading by --resume, and the results of units sent between MPI processes). Values
// are written least significant byte first whatever the machine's byte order, so that a file
// or a message means the same on every machine.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace tirax {

// Whether a and b hold the same bits (unlike ==, tells -0.0 from 0.0 and matches a NaN with
// itself): the test of the stores that hand out a result computed before in place of computing
// it again, which must give exactly what the computation would.
template <typename T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Appends the bytes of v, least significant first.
template <typename T>
void put_le(std::string& buf, T v) {
  static_assert(std::is_arithmetic_v<T>);
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
  }
  buf.append(reinterpret_cast<const char*>(b), sizeof(T));
}

// The value whose sizeof(T) bytes, least significant first, start at p.
template <typename T>
T get_le(const char* p) {
  static_assert(std::is_arithmetic_v<T>);
  unsigned char b[sizeof(T)];
  std::memcpy(b, p, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
  }
  T v;
  std::memcpy(&v, b, sizeof(T));
  return v;
}

inline void put_i32(std::string& buf, std::int32_t v) { put_le(buf, v); }
inline void put_f64(std::string& buf, double v) { put_le(buf, v); }
inline void put_u64(std::string& buf, std::uint64_t v) { put_le(buf, v); }

}  // namespace tirax
