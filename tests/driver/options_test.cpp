// The command line: options before the input file, help and version, usage errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/console.hpp"
#include "driver/options.hpp"
#include "driver_test_util.hpp"

namespace tirax {
namespace {

using namespace tirax::testing;

// argv as the program receives it: argv[0] is the program name.
struct Argv {
  std::vector<std::string> args;
  std::vector<char*> ptrs;
  explicit Argv(std::vector<std::string> a) : args(std::move(a)) {
    args.insert(args.begin(), "tirax");
    for (auto& s : args) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(args.size()); }
  char** argv() { return ptrs.data(); }
};

TEST(CommandLine, ReadsOptionsThenTheInputFile) {
  struct Case {
    std::vector<std::string> args;
    Options::Action action;
    const char* inputfile;  // nullptr: no file given (the prompt asks for it)
    int threads = 0;        // 0: every core
    bool resume = false;
    int progress_sec = 0;
  } cases[] = {
      {{}, Options::Action::Run, nullptr},
      {{"run.inp"}, Options::Action::Run, "run.inp"},
      {{"run.inp", "surplus"}, Options::Action::Run, "run.inp"},
      {{"-h"}, Options::Action::Help, nullptr},
      {{"--help", "run.inp"}, Options::Action::Help, nullptr},
      {{"--version"}, Options::Action::Version, nullptr},
      {{"--", "-odd.inp"}, Options::Action::Run, "-odd.inp"},
      {{"-"}, Options::Action::Run, "-"},
      {{"--threads", "3", "run.inp"}, Options::Action::Run, "run.inp", 3},
      {{"--threads=1", "run.inp"}, Options::Action::Run, "run.inp", 1},
      {{"--threads", "1024"}, Options::Action::Run, nullptr, 1024},
      {{"--threads", "2", "--threads", "5", "--", "-x.inp"}, Options::Action::Run, "-x.inp", 5},
      {{"--resume", "run.inp"}, Options::Action::Run, "run.inp", 0, true},
      {{"--progress", "run.inp"}, Options::Action::Run, "run.inp", 0, false, PROGRESS_DEFAULT_SEC},
      {{"--progress=5", "--resume"}, Options::Action::Run, nullptr, 0, true, 5},
      {{"--progress=86400", "run.inp"}, Options::Action::Run, "run.inp", 0, false, 86400},
  };
  for (auto& c : cases) {
    Argv a(c.args);
    const Options opt = parse_command_line(a.argc(), a.argv());
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(opt.action, c.action) << label;
    EXPECT_EQ(opt.inputfile.has_value(), c.inputfile != nullptr) << label;
    EXPECT_EQ(opt.threads, c.threads) << label;
    EXPECT_EQ(opt.resume, c.resume) << label;
    EXPECT_EQ(opt.progress_sec, c.progress_sec) << label;
    if (c.inputfile && opt.inputfile) {
      EXPECT_EQ(*opt.inputfile, c.inputfile) << label;
    }
  }
}

// --accurate switches the accurate mode on; it is an option like the others (before the file).
TEST(CommandLine, AccurateModeOption) {
  Argv with({"--accurate", "run.inp"});
  const Options on = parse_command_line(with.argc(), with.argv());
  EXPECT_TRUE(on.accurate);
  EXPECT_EQ(on.action, Options::Action::Run);
  EXPECT_EQ(on.inputfile.value_or(""), "run.inp");
  Argv without({"run.inp"});
  EXPECT_FALSE(parse_command_line(without.argc(), without.argv()).accurate);
  Argv late({"run.inp", "--accurate"});
  EXPECT_THROW(parse_command_line(late.argc(), late.argv()), TiraxError);
  EXPECT_NE(usage_text().find("--accurate"), std::string::npos);
}

std::string threads_value(const std::string& v) {
  return std::string(msg::ERR_THREADS_VALUE) + std::to_string(THREADS_MAX) + ": " + v;
}
std::string progress_value(const std::string& v) {
  return std::string(msg::ERR_PROGRESS_VALUE) + std::to_string(PROGRESS_MAX_SEC) + ": " + v;
}

TEST(CommandLine, UsageErrorsCarryStatusTwoAndNameTheArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"--bogus", "run.inp"}, std::string(msg::ERR_UNKNOWN_OPTION) + "--bogus"},
      {{"-x"}, std::string(msg::ERR_UNKNOWN_OPTION) + "-x"},
      {{"run.inp", "--help"}, std::string(msg::ERR_OPTION_AFTER_INPUT) + "--help"},
      {{"--threads"}, msg::ERR_THREADS_MISSING},
      {{"--threads", "0", "run.inp"}, threads_value("0")},
      {{"--threads", "1025"}, threads_value("1025")},
      {{"--threads", "two"}, threads_value("two")},
      {{"--threads", "2.5"}, threads_value("2.5")},
      {{"--threads", "+2"}, threads_value("+2")},
      {{"--threads", "-1"}, threads_value("-1")},
      {{"--threads="}, threads_value("")},
      {{"--threads", "99999999999"}, threads_value("99999999999")},
      {{"--progress=0"}, progress_value("0")},
      {{"--progress="}, progress_value("")},
      {{"--progress=86401"}, progress_value("86401")},
      {{"--progress=1m"}, progress_value("1m")},
      {{"run.inp", "--resume"}, std::string(msg::ERR_OPTION_AFTER_INPUT) + "--resume"},
  };
  for (auto& c : cases) {
    Argv a(c.args);
    try {
      parse_command_line(a.argc(), a.argv());
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.args);
    } catch (const TiraxError& e) {
      EXPECT_EQ(e.exit_status(), EXIT_USAGE);
      EXPECT_EQ(std::string(e.what()), c.first_line + "\n" + msg::USAGE_HINT);
    }
  }
}

// Through the executable: help and version end normally without a banner; a usage error ends
// with status 2 before anything else happens.
TEST(CommandLine, ExecutableExitStatus) {
  TempDir tmp;
  const ProcessResult help = run_binary(tmp.path, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, msg::USAGE);
  const ProcessResult version = run_binary(tmp.path, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("TIRAX ") + msg::VERSION + "\n");
  const ProcessResult bad = run_binary(tmp.path, "--no-such-option");
  EXPECT_EQ(bad.status, EXIT_USAGE);
  EXPECT_EQ(bad.out, std::string(msg::ERR_UNKNOWN_OPTION) + "--no-such-option\n" +
                         msg::USAGE_HINT + "\n");
}

// The welcome banner and --version show the same version.
TEST(CommandLine, BannerShowsTheVersion) {
  std::ostringstream banner;
  welcome_banner(banner);
  EXPECT_NE(banner.str().find(std::string("Version ") + msg::VERSION), std::string::npos);
}

}  // namespace
}  // namespace tirax
