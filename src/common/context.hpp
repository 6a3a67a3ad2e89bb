#pragma once
// What one spectral computation (one source depth, one sub-profile at a time) works on.
// Read-only run data are held by const reference; the mutable parts (workspace, buffer,
// diagnostics) belong to this computation alone, so independent source depths, sub-profiles and
// frequency samples run on separate threads with separate contexts and give the same results as
// a serial run.
#include <functional>

#include "common/diagnostics.hpp"
#include "common/state.hpp"

namespace tirax {

struct BesselTable;     // wavenumber/bessel.hpp
struct WvintWorkspace;  // wavenumber/tixwvint.hpp

// What a spectral computation may ask of the threads it runs on (driver/scheduler.hpp). A
// computation without one runs everything in order on the calling thread.
class TaskRunner {
 public:
  // Runs task(i, ws) for i = 0..n-1, possibly concurrently, and returns when all have ended;
  // ws is the wavenumber workspace of the thread that runs task i. The tasks must not throw.
  virtual void run_tasks(int n, const std::function<void(int, WvintWorkspace&)>& task) = 0;
  // Called before every response evaluation: throws when the result is no longer wanted
  // (the run ends at an earlier failure).
  virtual void before_evaluation() = 0;

 protected:
  ~TaskRunner() = default;
};

struct SpectralContext {
  const RunParams& par;
  const Method& method;  // the computing method of the run
  const LayerModel& model;
  const Sublayers& sub;
  const DepthGeometry& geo;
  const BesselTable& jtab;
  WvintWorkspace& ws;
  GreenBuffer& grn;
  Diagnostics& diag;
  TaskRunner* runner = nullptr;  // threads for independent responses; none: run in order
};

}  // namespace tirax
