#!/usr/bin/env bash
# Builds the input-reader fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs it for a given number of seconds.
#
#   tools/run_fuzz.sh [SECONDS]        (default 60)
#
# The inputs in fuzz/corpus/ are the starting points; the inputs the fuzzer finds on the way
# are kept in build-fuzz/corpus/ (not in the repository), so a later run goes on from there.
# A crash, a hang (over 10 s for one input), a sanitizer report or a broken invariant leaves
# the offending input in build-fuzz/findings/ and makes the script fail; turn every such input
# into a case of tests/driver/hardening_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
cxx="${CXX_FUZZ:-clang++}"
rm -rf "$out/obj"
mkdir -p "$out/obj" "$out/corpus" "$out/findings"

flags=(-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -Isrc
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)

# The reader, the layer model and the per-depth geometry live in these folders; everything
# else of the program is never linked (the archive only supplies what the target needs).
srcs=(src/common/*.cpp src/driver/*.cpp src/model/*.cpp)
objs=()
for s in "${srcs[@]}"; do
  o="$out/obj/$(echo "${s%.cpp}" | tr '/' '_').o"
  objs+=("$o")
  # two compilations at a time (the machine has two cores)
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
  "$cxx" "${flags[@]}" -c "$s" -o "$o" &
done
for pid in $(jobs -rp); do wait "$pid"; done
for o in "${objs[@]}"; do [ -s "$o" ] || { echo "run_fuzz: compilation failed" >&2; exit 1; }; done
rm -f "$out/libtirax_fuzz.a"
ar rcs "$out/libtirax_fuzz.a" "${objs[@]}"
"$cxx" "${flags[@]}" -fsanitize=fuzzer fuzz/fuzz_input.cpp "$out/libtirax_fuzz.a" -o "$out/fuzz_input"

log="$out/fuzz.log"
set +e
"$out/fuzz_input" "$out/corpus" fuzz/corpus \
  -dict=fuzz/tirax.dict -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/findings/" >"$log" 2>&1
rc=$?
set -e
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
if [ -n "${runs}" ] && [ -n "${secs}" ] && [ "${secs}" -gt 0 ]; then
  echo "fuzz_input: ${runs} inputs in ${secs} s ($((runs / secs)) per second)," \
       "corpus $(ls "$out/corpus" | wc -l) files"
fi
if [ "$rc" -ne 0 ]; then
  tail -n 60 "$log"
  echo "fuzz_input: FINDING (exit status $rc); inputs in $out/findings/"
  exit 1
fi
echo "fuzz_input: no crash, hang or broken invariant found"
