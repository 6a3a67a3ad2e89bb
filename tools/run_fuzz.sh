#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each of them for a given number of seconds.
#
#   tools/run_fuzz.sh [SECONDS] [TARGET ...]     (default 60 s; targets input and compute)
#
#   input    fuzz/fuzz_input.cpp: the reader, the layer model and the per-depth geometry;
#   compute  fuzz/fuzz_compute.cpp: every accepted input through a tiny computation (one
#            source depth, three distances, a few bounded wavenumber integrations, the real
#            spectral driver and time transform); any non-finite number is a finding.
#
# The inputs in fuzz/corpus/ are the starting points of both; the inputs found on the way are
# kept in build-fuzz/corpus-TARGET/ (not in the repository), so a later run goes on from there.
# A crash, a hang (over 10 s for one input), a sanitizer report or a broken invariant leaves
# the offending input in build-fuzz/findings/ (file names start with the target's name) and
# makes the script fail; turn every such input into a case of tests/driver/hardening_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(input compute)
out=build-fuzz
cxx="${CXX_FUZZ:-clang++}"
rm -rf "$out/obj"
mkdir -p "$out/obj" "$out/findings"

flags=(-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -Isrc
       "-DTIRAX_VERSION=\"$(head -n 1 VERSION)\""
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)

# The whole library in one archive; each target links only what it needs from it.
srcs=(src/common/*.cpp src/driver/*.cpp src/model/*.cpp src/spectra/*.cpp src/wavenumber/*.cpp
      src/kernels/*.cpp)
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

status=0
for target in "${targets[@]}"; do
  src="fuzz/fuzz_${target}.cpp"
  [ -f "$src" ] || { echo "run_fuzz: no target $src" >&2; exit 2; }
  exe="$out/fuzz_${target}"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$src" "$out/libtirax_fuzz.a" -o "$exe"
  mkdir -p "$out/corpus-$target"
  log="$out/fuzz-$target.log"
  set +e
  "$exe" "$out/corpus-$target" fuzz/corpus \
    -dict=fuzz/tirax.dict -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/findings/$target-" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  if [ -n "${runs}" ] && [ -n "${secs}" ] && [ "${secs}" -gt 0 ]; then
    echo "fuzz_$target: ${runs} inputs in ${secs} s ($((runs / secs)) per second)," \
         "corpus $(ls "$out/corpus-$target" | wc -l) files"
  fi
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz_$target: FINDING (exit status $rc); inputs in $out/findings/"
    status=1
  else
    echo "fuzz_$target: no crash, hang or broken invariant found"
  fi
done
exit "$status"
