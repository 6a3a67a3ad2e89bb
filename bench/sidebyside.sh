#!/bin/sh
# Side-by-side timing of two builds on one thread, alternating, so that both see the same load:
#   bench/sidebyside.sh BASE_BUILD_DIR NEW_BUILD_DIR [ROUNDS]
# In each of ROUNDS rounds (default 2) the base and then the new build run
#   - bench/bench_kernel (CPU time per kernel evaluation, with and without buoyancy),
#   - tirax --threads 1 on examples/tirax-example.inp and on bench/large.inp (user CPU time,
#     /usr/bin/time -f %U; instructions with perf stat where the processor's counters work),
# and the output folders of the two builds are compared with cmp (byte identity). Prints every
# figure and the ratio base/new of the mean. bench/large.inp takes a few minutes per run.
set -u
base=$(readlink -f "$1")
new=$(readlink -f "$2")
rounds=${3:-2}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
perf_ok=0
if perf stat -x, -e instructions:u true 2>&1 | grep -q '^[0-9]'; then perf_ok=1; fi

record() { echo "$1 $2 $3" >> "$work/figures"; }  # item build value

run_kernel() {  # build
  "$1/bench/bench_kernel" --benchmark_min_time=2 --benchmark_format=csv 2> /dev/null |
    awk -F, '/^"BM_/ { gsub(/"/, "", $1); print $1, $4 }' |
    while read -r name cpu; do record "$name[ns]" "$2" "$cpu"; done
}

run_input() {  # build-dir which input
  name=$(basename "$3" .inp)
  dir="$work/$2-$name"
  rm -rf "$dir" && mkdir -p "$dir"
  out=$(grep -v '^[[:space:]]*#' "$3" | grep -m1 "'" | sed "s/[^']*'\([^']*\)'.*/\1/")
  mkdir -p "$dir/$out"
  (cd "$dir" && /usr/bin/time -f %U -o "$dir/user.txt" "$1/tirax" --threads 1 "$3" > /dev/null)
  record "$name[s]" "$2" "$(cat "$dir/user.txt")"
  if [ $perf_ok = 1 ]; then
    rm -rf "$dir/$out" && mkdir -p "$dir/$out"
    n=$(cd "$dir" && perf stat -x, -e instructions:u "$1/tirax" --threads 1 "$3" 2>&1 > /dev/null |
      awk -F, '/instructions/ { print $1 }')
    record "$name[instructions]" "$2" "$n"
  fi
}

for r in $(seq "$rounds"); do
  for which in base new; do
    b=$base
    [ $which = new ] && b=$new
    run_kernel "$b" $which
    for inp in "$src/examples/tirax-example.inp" "$src/bench/large.inp"; do
      run_input "$b" $which "$inp"
    done
  done
  for inp in tirax-example large; do
    if diff -r "$work/base-$inp" "$work/new-$inp" -x user.txt > /dev/null; then
      echo "round $r: $inp outputs byte-identical"
    else
      echo "round $r: $inp outputs DIFFERENT"
    fi
  done
done

echo "date: $(date -u +%Y-%m-%d), host: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2)"
echo "item  base(each round)  new(each round)  base/new (means)"
# (an item only one build has, such as a benchmark added since the base, gets no ratio)
awk '{ v[$1, $2] = v[$1, $2] " " $3; s[$1, $2] += $3; n[$1, $2]++; items[$1] = 1 }
  END { for (i in items)
          if (n[i, "base"] > 0 && n[i, "new"] > 0)
            printf "%s  %s  %s  %.2f\n", i, v[i, "base"], v[i, "new"],
              (s[i, "base"] / n[i, "base"]) / (s[i, "new"] / n[i, "new"])
          else
            printf "%s  %s  %s  -\n", i, v[i, "base"], v[i, "new"] }' "$work/figures" | sort
