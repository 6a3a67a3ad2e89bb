#pragma once
// A kill from inside at a chosen write to the output files, for the programs of the tests of
// resumed runs (tirax-killing, tirax-mpi-killing). Include in exactly one source file of a
// program: it defines the C library's write, writev and pwrite for that program.
//
// plan_kill(DIR, N, PERCENT): count the write calls (write, writev, pwrite) to files below DIR;
// at the N-th pass only PERCENT percent of its bytes to the system (0: none, 100: all) and send
// the process SIGKILL, so that it stops as a killed run does, with a block or record cut short
// or between two writes. N = 0: no kill; writes_counted() tells how many there were.
//
// The definitions below take the place of the C library's for the calls from the C++ library's
// file streams and from the lock (the executable's definitions come first when symbols are
// bound); the system calls themselves go through syscall().
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string watched_dir;  // absolute, ends with '/'
long kill_at = 0;
int percent = 0;
std::atomic<long> writes{0};

// Returns false when dir is not a folder.
bool plan_kill(const char* dir, const char* n, const char* share) {
  char* real = realpath(dir, nullptr);
  if (real == nullptr) return false;
  watched_dir = std::string(real) + "/";
  std::free(real);
  kill_at = std::atol(n);
  percent = std::atoi(share);
  return true;
}

[[maybe_unused]] long writes_counted() { return writes.load(); }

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

