#pragma once
// The lock of an output folder: the file outdir + "tirax.lock", held (an advisory lock of the
// operating system on the open file) by the run that writes the folder's output files, so that
// no second run, resumed or fresh, writes them at the same time. The system releases the lock
// when the process ends in any way, also when it is killed; the file itself stays until the
// normal end of the run. A lock file in the folder therefore means: a run is writing here (the
// lock is held), or one was stopped while it did (killed, or ended by a fatal error): the files
// are unfinished, and `tirax --resume` continues them.
//
// The file also records how the run computed what the output files do not show in their
// headers: the program version, the mode, the accuracy, the gravity factor and the water load.
// A resumed run must have the same (run_record, check_run_record).
//
// On a shared (network) file system the lock is only as good as the file system's locking:
// NFS (version 4, or version 3 with its lock manager), Lustre mounted with "flock", GPFS and
// BeeGFS with global locks lock across machines; with NFS's "nolock" or Lustre's "localflock"
// a lock is seen on its own machine only. A file system that refuses locks altogether gets a
// note on the console and the run goes ahead without one.
#include <iosfwd>
#include <string>

#include "common/state.hpp"

namespace tirax {

// The name of the lock file of par's output folder.
std::string lock_name(const RunParams& par);

class RunLock {
 public:
  // Takes the lock, creating the file when needed; throws TiraxError (msg::ERR_LOCKED, naming
  // the process that holds it) when another process holds it. When the output folder does not
  // exist (or its path leads through a file, or nothing can be created in it) there is no lock:
  // the output files cannot be created either, and their creation reports that as always.
  // `out` gets the note when the file system cannot lock.
  RunLock(const RunParams& par, std::ostream& out);
  // Releases the lock. Removes the file only when this process created it and recorded nothing
  // in it, so that a run refused before it changed anything leaves the folder as it was.
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  const std::string& name() const { return name_; }
  // The file was in the folder before this run: a run was stopped while it wrote there.
  bool found() const { return found_; }
  // What it held then (empty when it was created now).
  const std::string& found_text() const { return found_text_; }

  // Writes this run's record (process, host, run_record) into the file: from now on the folder
  // holds an unfinished run of this input. Fatal, naming the file, when it cannot be written.
  void record(const RunParams& par, const Method& method);
  // At the normal end of the run (or a resumed one that finds the files complete): removes the
  // file and releases the lock.
  void finish();

 private:
  std::string name_;
  int fd_ = -1;
  bool created_ = false, found_ = false, recorded_ = false;
  std::string found_text_;
};

// The lines of a lock file that say how the run computed: "program TIRAX 1.0", "mode default"
// or "mode accurate", "accuracy A", "gravity factor G", "water load W" (shortest exact decimals).
std::string run_record(const RunParams& par, const Method& method);

// Checks the record of a lock file (its whole text) against this run's. Returns false when the
// text holds no complete record (an empty file: a run stopped at the moment it created it);
// throws TiraxError naming the lock file and the first line that differs.
bool check_run_record(const std::string& lock_text, const RunParams& par, const Method& method,
                      const std::string& lockname);

}  // namespace tirax
