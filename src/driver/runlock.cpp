#include "driver/runlock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <sstream>
#include <vector>

#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "common/messages.hpp"

namespace tirax {

namespace {

// Lock files longer than this are not ours; read no more of them.
constexpr std::size_t LOCK_TEXT_MAX = 4096;
constexpr const char* RECORD_END = "end";

std::string read_all(int fd) {
  std::string text(LOCK_TEXT_MAX, '\0');
  std::size_t n = 0;
  while (n < text.size()) {
    const ssize_t r = pread(fd, text.data() + n, text.size() - n, static_cast<off_t>(n));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  text.resize(n);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The "process P on host H" line of a lock file's text, or "" when it has none.
std::string holder_of(const std::string& text) {
  for (const std::string& l : lines_of(text))
    if (l.rfind(msg::LOCK_PROCESS, 0) == 0) return l;
  return "";
}

std::string host_name() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "?";
  return host;
}

// An error of fcntl that says the file system does not lock (rather than that someone holds
// the lock).
bool locking_unsupported(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

}  // namespace

std::string lock_name(const RunParams& par) { return par.outdir + msg::LOCK_FILE_NAME; }

std::string run_record(const RunParams& par, const Method& method) {
  return std::string("program TIRAX ") + msg::VERSION + "\n" +
         "mode " + (&method == &ACCURATE_METHOD ? "accurate" : "default") + "\n" +
         "accuracy " + fmt::free_real(par.accuracy) + "\n" +
         "gravity factor " + fmt::free_real(par.gfactor) + "\n" +
         "water load " + std::to_string(par.surfwater) + "\n";
}

bool check_run_record(const std::string& lock_text, const RunParams& par, const Method& method,
                      const std::string& lockname) {
  const std::vector<std::string> found = lines_of(lock_text);
  if (found.empty()) return false;
  const std::string title = msg::LOCK_TITLE;
  const bool ours = found.size() == 1 ? title.starts_with(found.front()) : found.front() == title;
  if (!ours)
    throw TiraxError(std::string(msg::ERR_RESUME) + lockname + ": " + msg::RESUME_NOT_A_LOCK);
  // Cut short while it was written (a full disk, or the run killed at that moment).
  if (found.back() != RECORD_END || lock_text.back() != '\n') return false;
  const std::vector<std::string> want = lines_of(run_record(par, method));
  // Title, process line, the record, the end line.
  for (std::size_t k = 0; k < want.size(); ++k) {
    const std::string& got = k + 2 < found.size() - 1 ? found[k + 2] : std::string();
    if (got != want[k])
      throw TiraxError(std::string(msg::ERR_RESUME) + lockname + ": " + msg::RESUME_RECORD_HAD +
                       (got.empty() ? std::string("no ") + want[k].substr(0, want[k].rfind(' ')) : got) +
                       msg::RESUME_RECORD_HAS + want[k]);
  }
  return true;
}

RunLock::RunLock(const RunParams& par, std::ostream& out) : name_(lock_name(par)) {
  // The file may be removed by the run that held it (at its normal end) between our open and
  // our lock: then the lock we got is on a file nobody else will look at, and we start over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    created_ = true;
    fd_ = open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0 && errno != EEXIST) {
      created_ = false;
      // No folder, or one where nothing can be created: no output file either, and the first
      // one reports it as it always has.
      if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) return;
      throw TiraxError(std::string(msg::ERR_CREATE_OUTPUT) + name_);
    }
    if (fd_ < 0) {
      created_ = false;
      fd_ = open(name_.c_str(), O_RDWR | O_CLOEXEC);
      if (fd_ < 0 && errno == ENOENT) continue;  // removed meanwhile
      if (fd_ < 0) throw TiraxError(std::string(msg::ERR_CREATE_OUTPUT) + name_);
    }
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      const int err = errno;
      if (!locking_unsupported(err)) {
        const std::string holder = holder_of(read_all(fd_));
        close(fd_);
        fd_ = -1;
        created_ = false;  // someone else's now
        throw TiraxError(std::string(msg::ERR_LOCKED) + name_ +
                         (holder.empty() ? std::string() : msg::ERR_LOCKED_BY + holder) + ")");
      }
      out << msg::LOCK_UNSUPPORTED << name_ << ")\n";
    }
    struct stat mine = {}, now = {};
    if (fstat(fd_, &mine) != 0 || stat(name_.c_str(), &now) != 0 || mine.st_ino != now.st_ino ||
        mine.st_dev != now.st_dev) {
      close(fd_);
      fd_ = -1;
      continue;
    }
    found_ = !created_;
    if (found_) found_text_ = read_all(fd_);
    return;
  }
  throw TiraxError(std::string(msg::ERR_CREATE_OUTPUT) + name_);
}

RunLock::~RunLock() {
  if (fd_ < 0) return;
  if (created_ && !recorded_) unlink(name_.c_str());
  close(fd_);
}

void RunLock::record(const RunParams& par, const Method& method) {
  if (fd_ < 0) return;
  const std::string text = std::string(msg::LOCK_TITLE) + "\n" + msg::LOCK_PROCESS +
                           std::to_string(getpid()) + msg::LOCK_ON_HOST + host_name() + "\n" +
                           run_record(par, method) + RECORD_END + "\n";
  recorded_ = true;
  // One write, so that the record is whole or absent.
  if (pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      ftruncate(fd_, static_cast<off_t>(text.size())) != 0)
    throw TiraxError(std::string(msg::ERR_WRITE_OUTPUT) + name_);
}

void RunLock::finish() {
  if (fd_ < 0) return;
  // Removed while still held, so that no other run takes the lock of a file about to go.
  unlink(name_.c_str());
  close(fd_);
  fd_ = -1;
}

}  // namespace tirax
