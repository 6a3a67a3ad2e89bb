#include "driver/outfile.hpp"

#include "common/error.hpp"
#include "common/messages.hpp"

namespace tirax {

void OutFile::open(const std::string& name, bool binary, bool append) {
  name_ = name;
  std::ios::openmode mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
  if (binary) mode |= std::ios::binary;
  f_.open(name, mode);
  if (!f_.is_open() || !f_) throw TiraxError(std::string(msg::ERR_CREATE_OUTPUT) + name);
}

void OutFile::write_failed() const { throw TiraxError(std::string(msg::ERR_WRITE_OUTPUT) + name_); }

void OutFile::flush_check() {
  f_.flush();
  if (!f_) write_failed();
}

void OutFile::close_check() {
  if (!f_.is_open()) return;
  f_.flush();
  const bool ok = static_cast<bool>(f_);
  f_.close();
  if (!ok || !f_) write_failed();
}

}  // namespace tirax
