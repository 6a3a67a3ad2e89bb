#pragma once
// Banners of the console dialogue.
#include <iosfwd>

namespace tirax {

// 21 lines: a frame of 54 columns with the welcome text, the name in block letters and the
// version and credit lines; the last line is 54 blanks. Each line is written in free format
// (one leading blank).
void welcome_banner(std::ostream& out);

// Six lines ("End of computations") when nwarn = 0, five lines ("Sorry, there have been ...")
// otherwise; fixed format, no leading blank.
void closing_banner(std::ostream& out, long long runtime_sec, int nwarn);

}  // namespace tirax
