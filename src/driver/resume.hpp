#pragma once
// Resuming a run that was stopped (killed, out of wall time, a machine that went down): what its
// output files already hold, and where each of them is cut before the rest is computed.
//
// The files of a run grow unit by unit (one unit per receiver depth and source depth, in the
// order of the serial loops; driver/units.hpp): every table gets one block per source depth of
// the first receiver depth, the collection file a receiver record (first source depth of a
// receiver depth), a source record and 34 data records per unit. A unit is kept when every file
// holds it in full; the files are then cut back to the end of the last kept unit (a block or
// record that was being written when the run stopped goes), and the resumed run appends the
// rest exactly as an uninterrupted run writes it.
//
// Before anything is changed the files are checked against what a fresh run of this input and
// mode would write: the table headers and the collection file's run and layer records byte for
// byte; in every kept unit the four leading lines of each block and the receiver and source
// records byte for byte, and each table block of the components Uz .. Tr the rendering of the
// collection file's data records (the same numbers at the tables' precision); every other line
// must be a line a run writes. Whatever differs stops the resume with a message that names the
// file and the difference (TiraxError, exit status 1), and no file is changed.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/state.hpp"

namespace tirax {

class RunLock;     // driver/runlock.hpp
struct RunSetup;   // driver/setup.hpp

// What the output files of an earlier run hold, for a resumed run.
struct ResumePoint {
  std::int64_t units = 0;  // units of the run (nzrec * nzs)
  std::int64_t kept = 0;   // units 0 .. kept-1 are complete in every file
  // No file holds more than (a part of) its header or leading records: nothing to keep, the
  // files are created anew as by a fresh run.
  bool fresh = false;
  // A file with fewer complete units than another holds beyond one unit (only a hand or a run
  // stopped while it cut the files back leaves that): its name, for the console.
  std::string limiting_file;
  // Every output file and the size it is cut to (the end of unit kept-1).
  struct Cut {
    std::string name;
    std::uintmax_t size = 0;
  };
  std::vector<Cut> cuts;
};

// Reads every output file of the run `setup` (parameters, computing method, layer model) and
// decides what to keep.
// lock_found: the earlier run's lock file was in the output folder (a run that was stopped
// while it wrote these files; driver/runlock.hpp). When every output file is missing, that is
// the only sign of a run that was stopped before it created them; without it there is nothing
// to resume. Throws TiraxError naming the file and what differs; reads only.
ResumePoint inspect_output(const RunSetup& setup, bool lock_found);

// For tirax --resume, once the lock of the output folder is held: checks the stopped run's
// record in the lock file (check_run_record) and the output files (inspect_output), and prints
// on `out` what is kept and what is computed, or that there is nothing to do (kept == units and
// not fresh). Throws TiraxError naming the file and what differs; changes nothing.
ResumePoint check_resume(const RunSetup& setup, const RunLock& lock, std::ostream& out);

// Cuts every file to its size in p (fatal, naming the file, when one cannot be cut).
void cut_output(const ResumePoint& p);

// Byte offset at which unit u (0 <= u <= nzrec * nzs) begins in the collection file: the end of
// unit u-1; the size of the complete file for u = nzrec * nzs.
std::uintmax_t collection_unit_offset(const RunParams& par, const LayerModel& model,
                                      std::int64_t u);

// Bytes of one data record of the collection file: nr coseismic values (f64), nr exponents and
// nt-1 rows of nr samples (int32).
std::uintmax_t data_record_size(int nr, int nt);

}  // namespace tirax
