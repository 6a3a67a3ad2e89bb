// tirax-killing: the program, killed with SIGKILL from inside at a chosen write to its output
// files, for the tests of resumed runs.
//
//   tirax-killing DIR N PERCENT [tirax options] INPUT
//
// Counts the write calls (write, writev, pwrite) to files below DIR; at the N-th it passes only
// PERCENT percent of the bytes to the system (0: none, 100: all) and sends itself SIGKILL, so the
// run stops as a killed run does, with a block or record cut short or between two writes.
// N = 0: no kill; the run ends normally and the count is printed on standard error as
// "tirax-killing: writes C". Everything else is the tirax program as built from its library.
//
// The functions below replace the C library's for the calls from the C++ library's file streams
// and from the lock (the executable's definitions come first when symbols are bound); the
// system calls themselves go through syscall().
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/failure.hpp"
#include "driver/run.hpp"

namespace {

std::string watched_dir;  // absolute, ends with '/'
long kill_at = 0;
int percent = 0;
std::atomic<long> writes{0};

bool watched(int fd) {
  if (fd <= 2 || watched_dir.empty()) return false;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  return std::string(path, static_cast<std::size_t>(n)).rfind(watched_dir, 0) == 0;
}

// Counts a write to fd of the buffers iov[0..cnt-1]; the planned one writes its share of the
// bytes (at `offset` for pwrite, else at the file position) and kills the process.
void count_write(int fd, const struct iovec* iov, int cnt, off_t offset, bool positioned) {
  if (!watched(fd)) return;
  if (++writes != kill_at) return;
  std::size_t total = 0;
  for (int i = 0; i < cnt; ++i) total += iov[i].iov_len;
  std::size_t left = total * static_cast<std::size_t>(percent) / 100;
  for (int i = 0; i < cnt && left > 0; ++i) {
    const std::size_t n = std::min(left, iov[i].iov_len);
    if (positioned) {
      syscall(SYS_pwrite64, fd, iov[i].iov_base, n, offset);
      offset += static_cast<off_t>(n);
    } else {
      syscall(SYS_write, fd, iov[i].iov_base, n);
    }
    left -= n;
  }
  kill(getpid(), SIGKILL);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  const struct iovec v = {const_cast<void*>(buf), n};
  count_write(fd, &v, 1, 0, false);
  return syscall(SYS_write, fd, buf, n);
}

extern "C" ssize_t writev(int fd, const struct iovec* iov, int cnt) {
  count_write(fd, iov, cnt, 0, false);
  return syscall(SYS_writev, fd, iov, cnt);
}

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  const struct iovec v = {const_cast<void*>(buf), n};
  count_write(fd, &v, 1, offset, true);
  return syscall(SYS_pwrite64, fd, buf, n, offset);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: tirax-killing DIR N PERCENT [tirax options] INPUT\n";
    return 2;
  }
  char* dir = realpath(argv[1], nullptr);
  if (dir == nullptr) {
    std::cerr << "tirax-killing: no folder " << argv[1] << "\n";
    return 2;
  }
  watched_dir = std::string(dir) + "/";
  std::free(dir);
  kill_at = std::atol(argv[2]);
  percent = std::atoi(argv[3]);
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::vector<char*> args = {argv[0]};
  for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  int status;
  try {
    status = tirax::run_tirax(static_cast<int>(args.size()) - 1, args.data(), std::cin, std::cout);
  } catch (...) {
    const tirax::Failure f = tirax::describe_failure(std::current_exception());
    tirax::print_failure(f, std::cout, std::cerr);
    status = f.status;
  }
  std::cerr << "tirax-killing: writes " << writes.load() << std::endl;
  return status;
}
