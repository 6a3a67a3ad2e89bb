#pragma once
// An output file that turns every failure to create, write, flush or close it into a fatal
// TiraxError naming the file.
#include <fstream>
#include <string>

namespace tirax {

class OutFile {
 public:
  // Creates (or truncates) the file, or with `append` opens it to write at its end; fatal when
  // it cannot be opened.
  void open(const std::string& name, bool binary, bool append = false);
  bool is_open() const { return f_.is_open(); }
  const std::string& name() const { return name_; }
  void write(const std::string& bytes) { f_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
  // Pushes buffered data to the system and checks that nothing failed so far.
  void flush_check();
  void close_check();

 private:
  [[noreturn]] void write_failed() const;
  std::ofstream f_;
  std::string name_;
};

}  // namespace tirax
