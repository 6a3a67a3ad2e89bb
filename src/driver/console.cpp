#include "driver/console.hpp"

#include <array>
#include <ostream>
#include <string>

#include "common/fortran_format.hpp"
#include "common/messages.hpp"

namespace tirax {
namespace {

constexpr int kWidth = 54;

// "#" + text centred in 52 columns + "#".
std::string framed(const std::string& text) {
  const int inner = kWidth - 2;
  const int left = (inner - static_cast<int>(text.size())) / 2;
  std::string s = "#" + std::string(static_cast<std::size_t>(left), ' ') + text;
  s.resize(static_cast<std::size_t>(kWidth - 1), ' ');
  return s + "#";
}

}  // namespace

void welcome_banner(std::ostream& out) {
  // Block letters five rows high, each letter drawn with its own character.
  static constexpr std::array<const char*, 5> letters = {
      "TTTTT  III  RRRR     A    X   X",
      "  T     I   R   R   A A    X X ",
      "  T     I   RRRR   AAAAA    X  ",
      "  T     I   R  R   A   A   X X ",
      "  T    III  R   R  A   A  X   X"};
  const std::string hashes(kWidth, '#');
  std::array<std::string, 21> lines;
  for (auto& l : lines) l = framed("");
  lines[0] = hashes;
  lines[2] = "#                  Welcome to                        #";
  for (int i = 0; i < 5; ++i) lines[static_cast<std::size_t>(5 + i)] = framed(letters[static_cast<std::size_t>(i)]);
  lines[11] = framed(std::string("Version ") + msg::VERSION);
  lines[13] = framed("Green's functions of four point sources");
  lines[14] = framed("in a layered viscoelastic half-space");
  lines[15] = framed("with buoyancy and self-gravity");
  lines[17] = framed("Written by the TIRAX developers");
  lines[18] = framed("Free to use for science and teaching");
  lines[19] = hashes;
  lines[20] = std::string(kWidth, ' ');
  for (const auto& l : lines) out << ' ' << l << '\n';
}

void closing_banner(std::ostream& out, long long runtime_sec, int nwarn) {
  const std::string hashes(48, '#');
  const std::string runtime = "#        Run time: " + fmt::I(runtime_sec, 10) + " sec              #";
  if (nwarn == 0) {
    out << hashes << '\n'
        << "#                                              #\n"
        << "#        End of computations with TIRAX        #\n"
        << "#                                              #\n"
        << runtime << '\n'
        << hashes << '\n';
  } else {
    out << hashes << '\n'
        << runtime << '\n'
        << "   Sorry, there have been" << fmt::I(nwarn, 10) << " warnings.    \n"
        << "           Results may be inaccurate!           \n"
        << hashes << '\n';
  }
}

}  // namespace tirax
