#!/usr/bin/env bash
# Wall time, speedup and peak memory of whole runs with 1 and 2 threads.
#
#   bench/parallel.sh [BUILD_DIR [RUNS [THREADS...]]]
#
# Runs the shipped example (examples/tirax-example.inp) and the medium input (bench/medium.inp:
# 6 source depths 2..32 km, 41 distances 0..120 km, 64 samples over 3650 days, the example's
# model) RUNS times (default 3) with each thread count (default: 1 2), the thread counts taking
# turns, and prints per input and thread count the smallest wall time of the runs (the one least
# disturbed by other load on the machine), the speedup against the first thread count, the
# largest peak resident memory, and whether the output files are byte-identical to those of the
# first thread count. Needs GNU time (/usr/bin/time, Debian package `time`).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-3}"
shift $(( $# > 2 ? 2 : $# )) || true
threads=("$@")
[ "${#threads[@]}" -gt 0 ] || threads=(1 2)
tirax="$(cd "$build" && pwd)/tirax"
[ -x "$tirax" ] || { echo "no tirax in $build (build it first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "# $(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %7s %9s %8s %9s  %s\n' input threads "wall[s]" speedup "peak[MB]" files
for input in "$here/examples/tirax-example.inp" "$here/bench/medium.inp"; do
  name="$(basename "$input" .inp)"
  name="${name#tirax-}"
  declare -A best=() peak=()
  for n in "${threads[@]}"; do
    mkdir -p "$work/$name-$n/out"
    # The same input with its output folder inside the work folder.
    sed -E "s#^([[:space:]]*)'[^']*-out/'#\1'./out/'#" "$input" > "$work/$name-$n/run.inp"
    best[$n]="" peak[$n]=0
  done
  # The thread counts take turns, so that a change of the machine's load during the benchmark
  # affects them alike.
  for ((r = 0; r < runs; r++)); do
    for n in "${threads[@]}"; do
      dir="$work/$name-$n"
      (cd "$dir" && /usr/bin/time -f "%e %M" -o time.txt "$tirax" --threads "$n" run.inp > console.txt)
      read -r wall kb < "$dir/time.txt"
      if [ -z "${best[$n]}" ] || awk "BEGIN{exit !($wall < ${best[$n]})}"; then best[$n]="$wall"; fi
      [ "$kb" -gt "${peak[$n]}" ] && peak[$n]="$kb"
    done
  done
  base_wall="${best[${threads[0]}]}"
  for n in "${threads[@]}"; do
    if [ "$n" = "${threads[0]}" ]; then
      same="-"
    elif diff -rq "$work/$name-${threads[0]}/out" "$work/$name-$n/out" > /dev/null; then
      same="identical"
    else
      same="DIFFERENT"
    fi
    printf '%-8s %7s %9.2f %8.2f %9.1f  %s\n' "$name" "$n" "${best[$n]}" \
      "$(awk "BEGIN{print $base_wall / ${best[$n]}}")" "$(awk "BEGIN{print ${peak[$n]} / 1024}")" "$same"
  done
  unset best peak
done
