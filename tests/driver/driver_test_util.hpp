#pragma once
// Helpers shared by the driver tests: a small valid input file, temporary folders, running the
// tirax executable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tirax::testing {

namespace fs = std::filesystem;

// The data lines of a small valid input, by their position 0..11+nprof-1.
inline std::vector<std::string> base_data_lines(const std::string& outdir = "./out/") {
  return {
      "0.0  0.0  1.0  1",                              // 0 receiver depths, surfwater
      "4  0.0  30.0  2.0",                             // 1 distances
      "2  5.0  10.0",                                  // 2 source depths
      "3  365.0",                                      // 3 time sampling
      "0.05",                                          // 4 accuracy
      "1.0",                                           // 5 gravity factor
      "'" + outdir + "'",                              // 6 output directory
      "'uz' 'ur' 'ut'",                                // 7
      "'szz' 'srr' 'stt' 'szr' 'srt' 'stz'",           // 8
      "'tr' 'tt' 'rot' 'gd' 'gr'",                     // 9
      "3",                                             // 10 nprof
      "1  0.0  6.0  3.46  2700.0  0.0  0.0  1.0",       // 11
      "2 20.0  6.0  3.46  2700.0  0.0  0.0  1.0",       // 12
      "3 20.0  8.0  4.5   3300.0  1.0e18  1.0e19  0.5",  // 13
  };
}

// A quick input with several units of work for the tests of parallel and distributed runs:
// receivers at 0 and 1 km, the given distance and source-depth lines, accuracy 0.5, no gravity,
// a Maxwell half-space.
inline std::vector<std::string> two_receiver_halfspace_lines(const std::string& distances,
                                                             const std::string& sources) {
  auto d = base_data_lines("./out/");
  d[0] = "0.0  1.0  1.0  1";
  d[1] = distances;
  d[2] = sources;
  d[4] = "0.5";
  d[5] = "0.0";
  d.resize(11);
  d[10] = "1";
  d.push_back("1  0.0  6.0  3.46  2700.0  0.0  1.0e19  1.0");
  return d;
}

// The same receivers, accuracy and gravity over base_data_lines' model (an elastic layer over a
// Burgers half-space): quick in the accurate mode too, where the Maxwell half-space above
// needs the largest number of frequencies.
inline std::vector<std::string> two_receiver_layered_lines(const std::string& distances,
                                                           const std::string& sources) {
  auto d = base_data_lines("./out/");
  d[0] = "0.0  1.0  1.0  1";
  d[1] = distances;
  d[2] = sources;
  d[4] = "0.5";
  d[5] = "0.0";
  return d;
}

// two_receiver_halfspace_lines with the receivers at 1 and 2 km and nt samples: a receiver below
// the surface keeps the frequency samples few, so that these units take a few tenths of a second
// at most, for the tests of runs that are stopped, resumed or logged.
inline std::vector<std::string> buried_receivers_lines(const std::string& distances,
                                                       const std::string& sources, int nt) {
  auto d = two_receiver_halfspace_lines(distances, sources);
  d[0] = "1.0  2.0  1.0  1";
  d[3] = std::to_string(nt) + "  365.0";
  return d;
}

// Input text: a comment line before every data line, so data line i is file line 2*i + 2.
inline std::string input_text(const std::vector<std::string>& data) {
  std::string s;
  for (std::size_t i = 0; i < data.size(); ++i) s += "# data line " + std::to_string(i) + "\n" + data[i] + "\n";
  return s;
}
inline int file_line_of(int data_index) { return 2 * data_index + 2; }

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}
inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
inline std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(f, l)) v.push_back(l);
  return v;
}

// A fresh empty folder below the system temporary folder, removed at the end of the test. The
// process id keeps two test runs at once (two build trees, two checkouts) apart.
struct TempDir {
  fs::path path;
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string n = std::string("tirax_") + info->test_suite_name() + "_" + info->name() + "_" +
                    std::to_string(::getpid());
    for (char& ch : n)
      if (ch == '/') ch = '_';
    path = fs::temp_directory_path() / n;
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Names and contents of every regular file below a folder.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) m[fs::relative(e.path(), dir).string()] = read_file(e.path());
  }
  return m;
}

struct ProcessResult {
  int status = -1;
  std::string out;
};

// Runs the tirax executable in `cwd` with the given argument; standard input from /dev/null.
inline ProcessResult run_binary(const fs::path& cwd, const std::string& arg) {
  const fs::path log = cwd / "console.log";
  const std::string cmd = "cd '" + cwd.string() + "' && '" + std::string(TIRAX_BINARY) + "' '" +
                          arg + "' < /dev/null > '" + log.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  ProcessResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(log);
  fs::remove(log);
  return r;
}

// A program started in the background: standard input from /dev/null, standard output and
// standard error into files of cwd. fsize_limit > 0: the largest size a file may grow to
// (RLIMIT_FSIZE; a write beyond it fails with EFBIG, as one on a full disk fails with ENOSPC).
struct Spawned {
  pid_t pid = -1;
  fs::path out, err;
};
inline Spawned spawn_program(const fs::path& cwd, const std::vector<std::string>& args,
                             const std::string& tag = "run", long long fsize_limit = 0) {
  Spawned s;
  s.out = cwd / (tag + ".out");
  s.err = cwd / (tag + ".err");
  s.pid = fork();
  if (s.pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (fsize_limit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const struct rlimit lim = {static_cast<rlim_t>(fsize_limit), static_cast<rlim_t>(fsize_limit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return s;
}

// The end of a spawned program: its exit status, or minus the signal that ended it.
inline int wait_program(const Spawned& s) {
  int st = 0;
  if (waitpid(s.pid, &st, 0) != s.pid) return -1000;
  return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1000;
}

}  // namespace tirax::testing
