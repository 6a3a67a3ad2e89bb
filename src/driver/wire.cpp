#include "driver/wire.hpp"

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {

namespace {

// Counts and numbers as 8-byte little-endian integers; texts and byte strings go with their
// length first.
void put_text(std::string& b, const std::string& t) {
  put_u64(b, t.size());
  b += t;
}

struct Reader {
  const std::string& b;
  std::size_t pos = 0;
  std::uint64_t u64() {
    if (b.size() - pos < 8) bad();
    const auto v = get_le<std::uint64_t>(b.data() + pos);
    pos += 8;
    return v;
  }
  std::string text() {
    const std::uint64_t n = u64();
    if (n > b.size() - pos) bad();
    std::string t = b.substr(pos, static_cast<std::size_t>(n));
    pos += static_cast<std::size_t>(n);
    return t;
  }
  [[noreturn]] static void bad() { throw TiraxError(msg::ERR_UNIT_BYTES, EXIT_UNEXPECTED); }
};

void put_failure(std::string& b, const Failure& f) {
  put_u64(b, static_cast<std::uint64_t>(f.status));
  put_u64(b, f.usage ? 1 : 0);
  put_text(b, f.text);
}

Failure get_failure(Reader& in) {
  Failure f;
  f.status = static_cast<int>(in.u64());
  f.usage = in.u64() != 0;
  f.text = in.text();
  return f;
}

}  // namespace

std::string serialize(const Failure& f) {
  std::string b;
  put_failure(b, f);
  return b;
}

Failure deserialize_failure(const std::string& bytes) {
  Reader in{bytes};
  const Failure f = get_failure(in);
  if (in.pos != bytes.size()) Reader::bad();
  return f;
}

std::string serialize(const UnitResult& r) {
  std::string b;
  b.reserve(r.bytes() + 1024);
  put_u64(b, static_cast<std::uint64_t>(r.u));
  put_u64(b, static_cast<std::uint64_t>(r.i));
  put_u64(b, static_cast<std::uint64_t>(r.j));
  put_text(b, r.console);
  put_u64(b, static_cast<std::uint64_t>(r.nwarn));
  put_u64(b, r.failure ? 1 : 0);
  if (r.failure) put_failure(b, *r.failure);
  put_text(b, r.receiver_record);
  put_text(b, r.source_record);
  for (const auto& t : r.blocks) put_text(b, t);
  for (const auto& t : r.records) put_text(b, t);
  return b;
}

UnitResult deserialize(const std::string& bytes) {
  Reader in{bytes};
  UnitResult r;
  r.u = static_cast<std::int64_t>(in.u64());
  r.i = static_cast<int>(in.u64());
  r.j = static_cast<int>(in.u64());
  r.console = in.text();
  r.nwarn = static_cast<int>(in.u64());
  if (in.u64() != 0) r.failure = get_failure(in);
  r.receiver_record = in.text();
  r.source_record = in.text();
  for (auto& t : r.blocks) t = in.text();
  for (auto& t : r.records) t = in.text();
  if (in.pos != bytes.size()) Reader::bad();
  return r;
}

}  // namespace tirax
