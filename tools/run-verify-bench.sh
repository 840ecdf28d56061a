#!/usr/bin/env bash
# Measures a verification against a checksum file of many lines against the hash job over the
# same files, both in the same run of bench_verify: builds the 64-bit bench_verify, makes the
# fixture (FILES files of 1 KiB in folders of a thousand; 100,000 unless VESKAR_VERIFY_FILES says
# otherwise), then runs under Wine. bench_verify writes the checksum file from the job's own
# records and prints each round and the ratio verification / hash job.
#
#   tools/run-verify-bench.sh [FIXTURE_DIR]
#
# FIXTURE_DIR defaults to /tmp/veskar-verify-bench; a fixture of the right count is reused.
# Environment: VESKAR_BENCH_BUILD (build folder, default build/win64 of the source tree),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one removed at the end),
# VESKAR_BENCH_ROUNDS (default 3). The load is printed before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=${1:-/tmp/veskar-verify-bench}
build=${VESKAR_BENCH_BUILD:-$root/build/win64}
rounds=${VESKAR_BENCH_ROUNDS:-3}
count=${VESKAR_VERIFY_FILES:-100000}
size=1024

echo "== build ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" --target bench_verify >/dev/null

echo "== fixture ($fixtures, $count files of $size bytes)"
dir="$fixtures/files-$count"
if [ "$(find "$dir" -type f -size ${size}c 2>/dev/null | wc -l)" != "$count" ]; then
  rm -rf "$dir"
  for d in $(seq 0 $(( (count + 999) / 1000 - 1 ))); do
    mkdir -p "$dir/d$d"
    here=$(( count - d * 1000 < 1000 ? count - d * 1000 : 1000 ))
    head -c $((here * size)) /dev/urandom | split -b "$size" -a 3 -d - "$dir/d$d/f"
  done
fi
find "$dir" -type f -print0 | xargs -0 cat >/dev/null

source "$root/tools/wine-env.sh"
veskar_bench_prefix
veskar_wine_prepare
veskar_wineserver_start
echo "== load before: $(uptime)"
"$VESKAR_WINE64" "$build/bench/bench_verify.exe" "Z:$(echo "$dir" | tr / '\\')" "$rounds" | sed -u 's/\r$//'
echo "== load after: $(uptime)"
