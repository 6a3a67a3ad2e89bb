// The program as an MPI job: the same files and console as the serial program for 1, 2 and 3
// ranks in both computing methods, and a failure on another rank than 0 ends the job where the serial run would end.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "common/error.hpp"
#include "common/messages.hpp"
#include "driver/driver_test_util.hpp"

namespace tirax {
namespace {

namespace fs = std::filesystem;
using namespace tirax::testing;

// Two receiver depths, four source depths, two distances; a homogeneous half-space. The
// accurate mode takes two source depths and an elastic layer over a Burgers half-space, where
// it is quick.
void write_input(const fs::path& dir, bool accurate = false) {
  write_file(dir / "in.inp",
             input_text(accurate ? two_receiver_layered_lines("2  5.0  20.0  1.0", "2  2.0  6.0")
                                 : two_receiver_halfspace_lines("2  10.0  100.0  1.0", "4  2.0  8.0")));
}

struct Outcome {
  int status = -1;
  std::map<std::string, std::string> files;
  std::string console;  // without the run-time line
};

// Runs `command` in dir on in.inp; fresh: in an empty output folder.
Outcome run(const fs::path& dir, const std::string& command, bool fresh = true) {
  if (fresh) {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
  }
  const std::string cmd = "cd '" + dir.string() + "' && " + command +
                          " in.inp < /dev/null > console.txt 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.files = snapshot(dir / "out");
  for (const std::string& l : read_lines(dir / "console.txt"))
    if (l.find("Run time:") == std::string::npos) o.console += l + "\n";
  return o;
}

std::string mpirun(int np, const char* program) {
  return std::string(TIRAX_MPIEXEC) + " --allow-run-as-root --oversubscribe -np " +
         std::to_string(np) + " '" + program + "' --threads 1";
}

// Both computing methods: every rank must compute with the options given on the command line
// (a rank that fell back to the default method would fill accurate-mode tables with default
// values).
TEST(MpiRunSlow, SameFilesAndConsoleAsTheSerialProgramForOneTwoAndThreeRanks) {
  TempDir tmp;
  for (const std::string method : {"", " --accurate"}) {
    write_input(tmp.path, !method.empty());
    const Outcome serial = run(tmp.path, std::string("'") + TIRAX_BINARY + "' --threads 1" + method);
    ASSERT_EQ(serial.status, 0) << method;
    ASSERT_EQ(serial.files.size(), 47u) << method;
    EXPECT_NE(serial.console.find("Procedding zrec: 1000"), std::string::npos) << method;
    EXPECT_EQ(serial.console.find(msg::ACCURATE_MODE) != std::string::npos, !method.empty());
    for (int np = 1; np <= 3; ++np) {
      const Outcome o = run(tmp.path, mpirun(np, TIRAX_MPI_BINARY) + method);
      EXPECT_EQ(o.status, 0) << np << " ranks" << method;
      EXPECT_EQ(o.console, serial.console) << np << " ranks" << method;
      for (const auto& [name, bytes] : serial.files)
        EXPECT_TRUE(o.files.count(name) && o.files.at(name) == bytes)
            << name << ", " << np << " ranks" << method;
    }
  }
}

// Every rank but 0 stops in its first unit. Whichever unit that is, the job ends as the serial run
// would end at it: the message last on the console, after the console of the units before it;
// the tables hold the blocks of those units, complete; a non-zero exit status; the lock file
// stays.
TEST(MpiRunSlow, FailureOnAnotherRankEndsTheJobAtThatUnit) {
  TempDir tmp;
  write_input(tmp.path);
  const Outcome serial = run(tmp.path, std::string("'") + TIRAX_BINARY + "' --threads 1");
  ASSERT_EQ(serial.status, 0);
  const Outcome o = run(tmp.path, mpirun(2, TIRAX_MPI_FAILING_BINARY));
  EXPECT_EQ(o.status, EXIT_FATAL);
  const std::string last = std::string(msg::ERR_CDC3D0_RETURN) + "\n";
  ASSERT_GE(o.console.size(), last.size());
  EXPECT_EQ(o.console.substr(o.console.size() - last.size()), last);
  const std::string before = o.console.substr(0, o.console.size() - last.size());
  EXPECT_EQ(serial.console.compare(0, before.size(), before), 0) << "console is not a prefix";
  // The lock file stays: the files are those of a run that was stopped.
  EXPECT_TRUE(o.files.count("tirax.lock"));
  for (const auto& [name, bytes] : o.files) {
    if (name == "tirax.lock") continue;
    const std::string& full = serial.files.at(name);
    EXPECT_EQ(full.compare(0, bytes.size(), bytes), 0) << name << " is not a prefix";
    if (name != "grnfun.all") {
      EXPECT_TRUE(bytes.size() == full.size() || full.compare(bytes.size(), 10, "##########") == 0)
          << name << " ends inside a block";
    }
  }
}

// A job whose rank 0 is killed (from inside, at writes early, midway and late in the run, and
// inside a block or record or between two) is resumed with another number of ranks, or by the
// serial program: the files of the serial program's uninterrupted run. The resumed job shows
// its progress on standard error with --progress.
TEST(MpiRunSlow, KilledJobResumesWithAnotherRankCountToTheSerialFiles) {
  TempDir tmp;
  // Receivers at 1 and 2 km, 8 distances, 3 source depths, 1024 samples: 3.5 s of CPU.
  write_file(tmp.path / "in.inp",
             input_text(buried_receivers_lines("8  10.0  100.0  1.0", "3  2.0  8.0", 1024)));
  const Outcome serial = run(tmp.path, std::string("'") + TIRAX_BINARY + "' --threads 1");
  ASSERT_EQ(serial.status, 0);
  const std::string killing = std::string(TIRAX_MPI_KILLING_BINARY) + "' '" +
                              (tmp.path / "out").string() + "' ";
  const auto killing_job = [&](int np, long n, int percent) {
    const std::string cmd = std::string(TIRAX_MPIEXEC) +
                            " --allow-run-as-root --oversubscribe -np " + std::to_string(np) +
                            " '" + killing + std::to_string(n) + " " + std::to_string(percent) +
                            " --threads 1";
    return run(tmp.path, cmd);
  };
  const Outcome counted = killing_job(2, 0, 0);
  ASSERT_EQ(counted.status, 0);
  EXPECT_EQ(counted.files, serial.files);
  const std::string err = read_file(tmp.path / "stderr.txt");
  const long writes = std::stol(err.substr(err.find("writes ") + 7));
  struct Case {
    long n;
    int percent;
    std::string resume;
  };
  // The resumed run with progress lines every second keeps most of the work (about 1.5 s on
  // two ranks of the development machine); a line is asked for only where it lasted long enough
  // to print one.
  const Case cases[] = {
      {writes / 8, 50, mpirun(2, TIRAX_MPI_BINARY) + " --progress=1"},
      {writes / 2, 100, mpirun(3, TIRAX_MPI_BINARY)},
      {writes * 3 / 4, 99, std::string("'") + TIRAX_BINARY + "' --threads 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("write " + std::to_string(c.n));
    const Outcome killed = killing_job(2, c.n, c.percent);
    EXPECT_NE(killed.status, 0);
    EXPECT_TRUE(killed.files.count("tirax.lock"));
    const auto t0 = std::chrono::steady_clock::now();
    const Outcome resumed = run(tmp.path, c.resume + " --resume", false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(resumed.status, 0);
    EXPECT_NE(resumed.console.find(" Resuming: kept "), std::string::npos) << resumed.console;
    EXPECT_EQ(resumed.files, serial.files);
    if (c.resume.find("--progress") != std::string::npos && took.count() >= 1.5) {
      EXPECT_NE(read_file(tmp.path / "stderr.txt").find("progress after "), std::string::npos)
          << "resumed run of " << took.count() << " s";
    }
  }
}

}  // namespace
}  // namespace tirax
