#!/bin/sh
# Byte identity of two builds: runs the tirax programs BASE and NEW on the shipped example and
# the benchmark inputs, in the default and the accurate mode, and compares every output file
# and the console output (without its run-time lines) with cmp.
#   bench/identity.sh BASE_TIRAX NEW_TIRAX [INPUT ...]
# Default inputs: examples/tirax-example.inp bench/medium.inp bench/depth.inp bench/burgers.inp.
# Exit status 0 when everything is identical.
set -u
base=$(readlink -f "$1")
new=$(readlink -f "$2")
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  set -- "$src/examples/tirax-example.inp" "$src/bench/medium.inp" "$src/bench/depth.inp" \
    "$src/bench/burgers.inp"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for inp in "$@"; do
  inp=$(readlink -f "$inp")
  for mode in default accurate; do
    opt=""
    [ "$mode" = accurate ] && opt="--accurate"
    for which in base new; do
      dir="$work/$which"
      rm -rf "$dir" && mkdir -p "$dir"
      out=$(grep -v '^[[:space:]]*#' "$inp" | grep -m1 "'" | sed "s/[^']*'\([^']*\)'.*/\1/")
      mkdir -p "$dir/$out"
      prog=$base
      [ "$which" = new ] && prog=$new
      (cd "$dir" && "$prog" --threads 2 $opt "$inp" > console.txt 2>&1)
      echo "exit $?" >> "$dir/console.txt"
      # the run time differs from run to run
      grep -v -i "time" "$dir/console.txt" > "$dir/console.cmp"
      rm "$dir/console.txt"
    done
    if diff -r "$work/base" "$work/new" > /dev/null; then
      echo "identical: $(basename "$inp") $mode ($(find "$work/new" -type f | wc -l) files)"
    else
      echo "DIFFERENT: $(basename "$inp") $mode"
      diff -rq "$work/base" "$work/new" | head -5
      status=1
    fi
  done
done
exit $status
