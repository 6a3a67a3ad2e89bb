#include "driver/progress.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "common/messages.hpp"

namespace tirax {

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(250);

// A set of at least this many frequency samples is the frequency loop of a sub-profile, which
// holds most of its work (the cut-off probes before it are fewer).
constexpr int FREQUENCY_LOOP_MIN = 64;

std::string duration_text(double sec) {
  const long long s = std::llround(sec);
  auto n = [](long long v) { return std::to_string(v); };
  if (s < 60) return n(s) + msg::PROGRESS_SEC;
  if (s < 3600) return n(s / 60) + msg::PROGRESS_MIN + " " + n(s % 60) + msg::PROGRESS_SEC;
  return n(s / 3600) + msg::PROGRESS_HOURS + " " + n((s % 3600) / 60) + msg::PROGRESS_MIN;
}

}  // namespace

std::string progress_text(const ProgressSnapshot& s) {
  auto of = [](int a, int b) { return std::to_string(a) + "/" + std::to_string(b); };
  std::string t = msg::PROGRESS_ZREC + of(s.zrec_index, s.nzrec) + msg::PROGRESS_ZS +
                  of(s.zs_index, s.nzs);
  if (s.subprofile > 0) {
    t += msg::PROGRESS_SUBPROFILE + of(s.subprofile, s.nsub);
    if (s.samples > 0) t += msg::PROGRESS_FREQUENCIES + of(s.samples_done, s.samples);
  }
  const double f = std::clamp(s.fraction_done, 0.0, 1.0);
  t += "  " + std::to_string(static_cast<int>(f * 100.0)) + msg::PROGRESS_DONE;
  // The estimate assumes the rest goes at the pace so far; it means little at the very start.
  const double done_here = f - std::clamp(s.fraction_at_start, 0.0, f);
  if (done_here >= 0.01 && s.elapsed_sec >= 2.0) {
    t += msg::PROGRESS_ABOUT + duration_text(s.elapsed_sec * (1.0 - f) / done_here) +
         msg::PROGRESS_LEFT;
  }
  return t;
}

std::string progress_log_text(const ProgressSnapshot& s) {
  return msg::PROGRESS_AFTER + duration_text(s.elapsed_sec) + ": " + progress_text(s);
}

Progress::Progress(ProgressStyle style, std::ostream& err, std::int64_t nunits, int nzrec,
                   int nzs, std::int64_t first)
    : style_(nunits > first ? style : ProgressStyle{}),
      err_(err),
      nunits_(nunits),
      first_(first),
      nzrec_(nzrec),
      nzs_(nzs),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {
  if (style_.kind == ProgressStyle::Kind::Log) logger_ = std::thread([this] { log_lines(); });
}

Progress::~Progress() {
  finish();
  if (logger_.joinable()) logger_.join();
}

// A line every interval, on time also while the computation sends no news for long (a slow
// wavenumber integration); the last one when the run ends is left out (the console says so).
void Progress::log_lines() {
  std::unique_lock<std::mutex> lk(mu_);
  const auto interval = std::chrono::seconds(style_.interval_sec);
  auto next = start_ + interval;
  while (!finished_) {
    if (cv_.wait_until(lk, next, [this] { return finished_; })) break;
    err_ << progress_log_text(snapshot()) + "\n" << std::flush;
    next += interval;
  }
}

void Progress::unit_started(std::int64_t u, int nsub) {
  if (!enabled()) return;
  std::unique_lock<std::mutex> lk(mu_);
  units_[u].subs.assign(static_cast<std::size_t>(std::max(0, nsub)), Sub{});
  maybe_draw(lk, !drawn_once_);
}

void Progress::unit_finished(std::int64_t u) {
  if (!enabled()) return;
  std::unique_lock<std::mutex> lk(mu_);
  units_[u].finished = true;
  maybe_draw(lk, false);
}

void Progress::subprofile_started(std::int64_t u, int k) { mark_subprofile(u, k, &Sub::started); }

void Progress::subprofile_ended(std::int64_t u, int k) { mark_subprofile(u, k, &Sub::ended); }

void Progress::mark_subprofile(std::int64_t u, int k, bool Sub::*flag) {
  if (!enabled()) return;
  std::unique_lock<std::mutex> lk(mu_);
  auto it = units_.find(u);
  if (it == units_.end() || k >= static_cast<int>(it->second.subs.size())) return;
  it->second.subs[static_cast<std::size_t>(k)].*flag = true;
  maybe_draw(lk, false);
}

void Progress::samples_done(std::int64_t u, int k, int done, int n) {
  if (!enabled()) return;
  std::unique_lock<std::mutex> lk(mu_);
  auto it = units_.find(u);
  if (it == units_.end() || k >= static_cast<int>(it->second.subs.size())) return;
  Sub& s = it->second.subs[static_cast<std::size_t>(k)];
  s.done = done;
  s.n = n;
  maybe_draw(lk, false);
}

void Progress::unit_written(std::int64_t u) {
  if (!enabled()) return;
  std::unique_lock<std::mutex> lk(mu_);
  units_.erase(u);
  ++written_;
  maybe_draw(lk, false);
}

ProgressSnapshot Progress::snapshot() const {
  ProgressSnapshot s;
  s.nzrec = nzrec_;
  s.nzs = nzs_;
  s.elapsed_sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  double done = static_cast<double>(written_);
  for (const auto& [u, info] : units_) {
    if (info.finished) {
      done += 1.0;
      continue;
    }
    if (info.subs.empty()) continue;
    double f = 0;
    for (const Sub& sub : info.subs) {
      if (sub.ended) {
        f += 1.0;
      } else if (sub.started) {
        f += sub.n >= FREQUENCY_LOOP_MIN ? 0.1 + 0.85 * sub.done / sub.n : 0.05;
      }
    }
    done += f / static_cast<double>(info.subs.size());
  }
  s.fraction_done = (static_cast<double>(first_) + done) / static_cast<double>(nunits_);
  s.fraction_at_start = static_cast<double>(first_) / static_cast<double>(nunits_);
  // Show the oldest unit not yet written: the one the console waits for.
  const std::int64_t u =
      units_.empty() ? std::min(first_ + written_, nunits_ - 1) : units_.begin()->first;
  s.zrec_index = static_cast<int>(u / nzs_) + 1;
  s.zs_index = static_cast<int>(u % nzs_) + 1;
  if (!units_.empty()) {
    const auto& subs = units_.begin()->second.subs;
    s.nsub = static_cast<int>(subs.size());
    for (std::size_t k = 0; k < subs.size(); ++k) {
      if (subs[k].started && !subs[k].ended) {
        s.subprofile = static_cast<int>(k) + 1;
        s.samples_done = subs[k].done;
        s.samples = subs[k].n;
        break;
      }
    }
  }
  return s;
}

void Progress::maybe_draw(std::unique_lock<std::mutex>&, bool force) {
  if (finished_ || style_.kind != ProgressStyle::Kind::Terminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < REDRAW_INTERVAL) return;
  last_draw_ = now;
  drawn_once_ = true;
  std::string line = progress_text(snapshot());
  const std::size_t len = line.size();
  if (len < shown_) line.append(shown_ - len, ' ');  // blank the rest of a longer line
  err_ << '\r' << line << '\r' << std::flush;
  shown_ = len;
}

void Progress::blank() {
  if (shown_ == 0) return;
  err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
  shown_ = 0;
}

void Progress::clear() {
  if (!enabled()) return;
  std::lock_guard<std::mutex> lk(mu_);
  blank();
}

void Progress::finish() {
  if (!enabled()) return;
  {
    std::lock_guard<std::mutex> lk(mu_);
    blank();
    finished_ = true;
  }
  cv_.notify_all();
}

}  // namespace tirax
