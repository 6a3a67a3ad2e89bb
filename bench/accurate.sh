#!/usr/bin/env bash
# Cost of the accurate mode against the default mode: user CPU time and peak memory of the same
# input in both modes, one thread each, and their ratio.
#
#   bench/accurate.sh [BUILD_DIR [full|reduced]]
#
# Inputs: the fault-sum input bench/faultsum.inp (the example's model, 15 source depths
# 0.5..14.5 km, 41 distances 0..120 km, 61 samples over 1825 days, accuracy 0.05; `reduced`,
# the default, asks for 3 source depths from 0.5 to 14.5 km, which the source grid rule moves to
# 3.5, 10.5 and 17.5 km, to keep the run short; `full` takes about 25-30 s in the default and
# 50-65 s in the accurate mode, one thread), and three geometries on the same model, each at
# accuracy 0.05 and 1e-3, 11 distances 0..50 km, 21 samples:
#   shallow:   source 0.5 km, receiver at the surface (distance 0 included);
#   at-source: receiver 10 km deep at the source depth 10 km;
#   interface: source 20.1 km just below the interface at 20 km, receiver at the surface.
# Needs GNU time (/usr/bin/time, Debian package `time`).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
size="${2:-reduced}"
tirax="$(cd "$build" && pwd)/tirax"
[ -x "$tirax" ] || { echo "no tirax in $build (build it first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

model="$(sed -n '/^# model/,$p' "$here/bench/faultsum.inp" | grep -v '^#')"
# input NAME ZREC DIST_LINE SOURCE_LINE TIME_LINE ACCURACY
input() {
  cat > "$work/$1.inp" <<INP
   $2   $2   1.0   1
   $3
   $4
   $5
   $6
   1.0
   './out/'
   'uz'  'ur'  'ut'
   'szz' 'srr' 'stt' 'szr' 'srt' 'stz'
   'tr'  'tt'  'rot' 'gd'  'gr'
$model
INP
}

if [ "$size" = full ]; then
  input faultsum 0.0 "41 0.0 120.0 1.0" "15 0.5 14.5" "61 1825.0" 0.05
else
  input faultsum 0.0 "41 0.0 120.0 1.0" "3 0.5 14.5" "61 1825.0" 0.05
fi
for acc in 0.05 0.001; do
  input "shallow-$acc" 0.0 "11 0.0 50.0 1.0" "1 0.5 0.5" "21 1825.0" "$acc"
  input "at-source-$acc" 10.0 "11 0.0 50.0 1.0" "1 10.0 10.0" "21 1825.0" "$acc"
  input "interface-$acc" 0.0 "11 0.0 50.0 1.0" "1 20.1 20.1" "21 1825.0" "$acc"
done

# run NAME MODE -> "user_s peak_kB"
run() {
  local d="$work/$1-$2"
  mkdir -p "$d/out"
  local opt=()
  [ "$2" = accurate ] && opt=(--accurate)
  (cd "$d" && /usr/bin/time -f "%U %M" -o time.txt "$tirax" --threads 1 "${opt[@]}" "$work/$1.inp" \
    > console.txt)
  tail -1 "$d/time.txt"
}

echo "# $(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg); input set: $size"
printf '%-22s %12s %12s %7s %14s %14s\n' input default_s accurate_s ratio default_kB accurate_kB
for name in faultsum shallow-0.05 at-source-0.05 interface-0.05 shallow-0.001 at-source-0.001 \
  interface-0.001; do
  read -r du dm < <(run "$name" default)
  read -r au am < <(run "$name" accurate)
  printf '%-22s %12s %12s %7.2f %14s %14s\n' "$name" "$du" "$au" \
    "$(awk "BEGIN{print ($du > 0 ? $au / $du : 0)}")" "$dm" "$am"
done
