#!/bin/sh
# bench_kernel of several builds, alternating, so that all see the same load:
#   bench/kernel_ab.sh ROUNDS BENCH_KERNEL...
# e.g. bench/kernel_ab.sh 10 /tmp/base/build/bench/bench_kernel build/bench/bench_kernel
# Each round runs every program once (--benchmark_min_time=0.3); prints per program and
# benchmark the smallest and the median CPU time per evaluation [ns] over the rounds.
set -eu
rounds=$1
shift
for r in $(seq "$rounds"); do
  i=0
  for b in "$@"; do
    i=$((i + 1))
    "$b" --benchmark_min_time=0.3 --benchmark_format=csv 2> /dev/null |
      awk -F, -v p="$i:$b" '/^"BM_/ { gsub(/"/, "", $1); print p, $1, $4 }'
  done
done | sort -k1,1 -k2,2 -k3,3n | awk '
  { key = $1 " " $2; v[key] = v[key] " " $3; n[key]++ }
  END {
    for (key in v) {
      split(substr(v[key], 2), a, " ")
      printf "%-70s min %9.0f  median %9.0f\n", key, a[1], a[int((n[key] + 1) / 2)]
    }
  }' | sort
