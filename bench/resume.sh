#!/usr/bin/env bash
# What a resumed run saves: a long run (bench/long.inp: the example's model, 20 source depths
# 1..39 km, 41 distances, 64 samples; 20 units) uninterrupted, and the same run killed with
# SIGKILL once it has used PERCENT % (default 90) of the uninterrupted run's CPU time, then
# resumed with --resume.
#
#   bench/resume.sh [BUILD_DIR [PERCENT]]
#
# Prints the user CPU time of the uninterrupted run, of the killed run up to the kill and of the
# resumed run (one thread each, so that the CPU time is the work done), the units the resumed
# run kept, the share of the uninterrupted run's CPU time that resuming saves against starting
# over, the work lost to the kill (the unit under way), the CPU time of a --resume that finds
# the files complete (the checks alone), and whether the resumed run's files are byte-identical
# to the uninterrupted run's. The killed run's CPU time is read from /proc every 20 ms. Needs
# GNU time (/usr/bin/time, Debian package `time`).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
percent="${2:-90}"
tirax="$(cd "$build" && pwd)/tirax"
[ -x "$tirax" ] || { echo "no tirax in $build (build it first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for d in full resumed; do
  mkdir -p "$work/$d/out"
  sed -E "s#^([[:space:]]*)'[^']*-out/'#\1'./out/'#" "$here/bench/long.inp" > "$work/$d/run.inp"
done
tck="$(getconf CLK_TCK)"

echo "# $(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
(cd "$work/full" && /usr/bin/time -f "%U" -o time.txt "$tirax" --threads 1 run.inp > console.txt)
full_cpu="$(tail -1 "$work/full/time.txt")"
limit_ticks="$(awk "BEGIN{printf \"%d\", $full_cpu * $percent / 100 * $tck}")"

cd "$work/resumed"
"$tirax" --threads 1 run.inp > killed.log &
pid=$!
ticks=0
while kill -0 "$pid" 2> /dev/null; do
  ticks="$(awk '{print $14}' "/proc/$pid/stat" 2> /dev/null || echo "$ticks")"  # user CPU
  if [ "$ticks" -ge "$limit_ticks" ]; then
    kill -KILL "$pid"
    break
  fi
  sleep 0.02
done
wait "$pid" 2> /dev/null || true
killed_cpu="$(awk "BEGIN{print $ticks / $tck}")"
/usr/bin/time -f "%U" -o resume.txt "$tirax" --threads 1 --resume run.inp > resume.log
resume_cpu="$(tail -1 resume.txt)"
kept="$(sed -n 's/.*Resuming: kept \([0-9]* of [0-9]*\) .*/\1/p' resume.log)"
if diff -rq out "$work/full/out" > /dev/null; then same="identical"; else same="DIFFERENT"; fi
/usr/bin/time -f "%U" -o check.txt "$tirax" --threads 1 --resume run.inp > check.log
check_cpu="$(tail -1 check.txt)"

printf 'user CPU [s]: uninterrupted %s; killed at %s (%s %%); resumed %s, keeping %s units\n' \
  "$full_cpu" "$killed_cpu" "$percent" "$resume_cpu" "${kept:-?}"
printf 'saved by resuming instead of starting over: %.1f %% of the uninterrupted run\n' \
  "$(awk "BEGIN{print 100 * ($full_cpu - $resume_cpu) / $full_cpu}")"
printf 'lost to the kill (killed + resumed - uninterrupted): %.1f s; checks of a complete run: %s s\n' \
  "$(awk "BEGIN{print $killed_cpu + $resume_cpu - $full_cpu}")" "$check_cpu"
printf 'files of the resumed run: %s\n' "$same"
