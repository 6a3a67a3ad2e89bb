// The fuzz target replayed on the committed corpus (the example, the edge-case files and the
// inputs of earlier findings) with the normal compiler: every input ends in a TiraxError or
// is accepted with the invariants the target checks (a broken one aborts this test program).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../fuzz/fuzz_input.cpp"

namespace tirax {
namespace {

TEST(FuzzCorpus, EveryCorpusInputReplaysCleanly) {
  const std::filesystem::path dir = std::filesystem::path(TIRAX_SOURCE_DIR) / "fuzz" / "corpus";
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream f(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace tirax
