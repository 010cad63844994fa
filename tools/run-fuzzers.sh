#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while and fails when any of them finds a crash.
#   tools/run-fuzzers.sh BUILD_DIR SECONDS
# Each target starts from a fresh corpus under BUILD_DIR/fuzz-corpus, seeded with small valid
# pictures; crashes land in BUILD_DIR/fuzz-artifacts/<target>/, logs in BUILD_DIR/fuzz-logs/.
set -uo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
build=$(cd "$build" && pwd)

corpus_root="$build/fuzz-corpus"
artifact_root="$build/fuzz-artifacts"
log_root="$build/fuzz-logs"
rm -rf "$corpus_root" "$artifact_root" "$log_root"
mkdir -p "$corpus_root" "$artifact_root" "$log_root"

if [ -x "$build/make_fuzz_seeds" ]; then
  ASAN_OPTIONS=detect_leaks=0 "$build/make_fuzz_seeds" "$corpus_root" || echo "warning: seeding failed"
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

status=0
found=0
for fuzzer in "$build"/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  found=$((found + 1))
  mkdir -p "$corpus_root/$name" "$artifact_root/$name"
  log="$log_root/$name.log"
  "$fuzzer" "$corpus_root/$name" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=16384 -timeout=20 \
    -artifact_prefix="$artifact_root/$name/" -print_final_stats=1 >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -n 1)
  if [ -z "$runs" ]; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    runs=${runs:+$runs runs (stopped)}
  fi
  crashes=$(find "$artifact_root/$name" -type f | wc -l)
  if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    echo "$name: FAILED (exit $rc, ${runs:-no run count}); artifacts in $artifact_root/$name, log $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -n 5
    status=1
  else
    echo "$name: ${runs:-no run count} in ${seconds} s"
  fi
done

if [ "$found" -eq 0 ]; then
  echo "no fuzz targets in $build (build the fuzz_targets target first)"
  exit 1
fi
exit $status
