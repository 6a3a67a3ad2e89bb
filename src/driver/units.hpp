#pragma once
// The work of a run in units: one unit per (receiver depth, source depth), numbered in the order
// of the serial loops (u = i * nzs + j for receiver depth i and source depth j, 0-based).
//
// A unit owns everything its computation writes: its sublayers and weights, the packed time
// series of all distances, and per sub-profile a spectral buffer of the distances and slots that
// sub-profile uses, its console text and its warning count. When all sub-profiles have ended the
// unit becomes a UnitResult: the console text of the unit, its warnings, and the bytes of its
// table blocks and collection records, or the failure that ends the run at this unit. Results
// are written strictly in unit order, so the files and the console are those of a serial run
// whatever the number of threads (or processes) that computed them.
#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/failure.hpp"
#include "common/state.hpp"
#include "driver/window.hpp"

namespace tirax {

struct BesselTable;
struct RunSetup;
struct SpectralContext;
class CollectionFile;
class Progress;
class Scheduler;
class TableSet;
struct Worker;

// What one unit leaves for the writer.
struct UnitResult {
  std::int64_t u = 0;
  int i = 0, j = 0;      // receiver and source depth index (0-based)
  std::string console;   // console lines of the unit, in the serial order
  int nwarn = 0;         // warnings among them
  // The failure that ends the run at this unit (after its console lines), or none.
  std::optional<Failure> failure;
  std::string receiver_record;  // collection file, first source depth of a receiver depth only
  std::string source_record;    // collection file
  // Per (source type t, component c), index t * NCOMP + c, for the pairs written: the text
  // block (first receiver depth only) and the collection data record (components Uz..Tr).
  std::array<std::string, NSRC * NCOMP> blocks;
  std::array<std::string, NSRC * NCOMP> records;

  std::size_t bytes() const;  // memory held, roughly
};

// Writes a finished unit as the serial run does at that point: its console text, the receiver
// record (first source depth), then either raises its failure or writes its source record
// and, per (t, c) in order, the table block (flushed) and the collection record (flushed).
// Adds its warnings to nwarn.
void write_unit(const UnitResult& r, TableSet& tables, CollectionFile& coll, std::ostream& out,
                int& nwarn);

// Throws TiraxError when a time sample 1..nt of a written (source type, component) pair at a
// distance 0..nr-1 is not a finite number; zs (m) is named in the message. Called after the
// spectral computation of a source depth, before its blocks are written.
void check_finite_results(const GreenBuffer& grn, int nr, int nt, double zs);

// The units of a run and their computation on a Scheduler.
class RunUnits {
 public:
  // The spectral computation of one sub-profile: fills ctx.grn for the distances ir1..ir2
  // with the packed time series (isp: 1-based sub-profile number). The program uses tixspec.
  using SubprofileFn = std::function<void(SpectralContext& ctx, int isp, int ir1, int ir2)>;

  // The units of the run `setup` (parameters, computing method, layer model). `compute` empty:
  // tixspec with the run's nt, dt and accuracy.
  RunUnits(const RunSetup& setup, const BesselTable& jtab, Progress& progress,
           SubprofileFn compute = {});
  ~RunUnits();

  std::int64_t count() const;

  // Units first .. count()-1 on the scheduler, written into the given outputs (first > 0: a
  // resumed run, whose files hold the units before). nwarn counts the warnings of the units
  // written.
  void run(Scheduler& sched, TableSet& tables, CollectionFile& coll, std::ostream& out,
           int& nwarn, std::int64_t first = 0);

  // Unit u alone, on the scheduler's threads; its result instead of writing it.
  UnitResult compute_one(Scheduler& sched, std::int64_t u);

 private:
  struct Unit;
  int admit(std::int64_t u);
  void job(Scheduler* sched, std::int64_t u, int k, Worker& w);
  void finish(Scheduler* sched, std::int64_t u);

  const RunParams& par_;
  const Method& method_;
  const LayerModel& model_;
  const BesselTable& jtab_;
  Progress& progress_;
  SubprofileFn compute_;
  // The scheduler numbers its units from 0: unit u here is the scheduler's u - offset_.
  std::int64_t offset_ = 0;
  UnitRing<std::unique_ptr<Unit>> ring_;  // units under way (as many as the window holds)
  std::unique_ptr<Unit>& slot(std::int64_t u) { return ring_[u]; }
};

}  // namespace tirax
