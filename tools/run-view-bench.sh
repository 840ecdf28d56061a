#!/usr/bin/env bash
# Measures the result view and the window over a large folder tree: builds the 64-bit
# bench_view and bench_tree, runs bench_view (100,000 report blocks handed over by a worker
# thread, with a bare rich edit control as the baseline for memory and Clear at a small count),
# makes a tree of small files and runs bench_tree over it (the program's own command-line start:
# walk, job and view), each under Wine on a private display. Prints the machine's load before
# and after.
#
#   tools/run-view-bench.sh [TREE_FILES] [FIXTURE_DIR]
#
# TREE_FILES defaults to 100000 files of 1 KiB (in folders of 1,000); FIXTURE_DIR to
# /tmp/veskar-view-bench. Environment: VESKAR_BENCH_BUILD (build folder, default build/win64),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one), VIEW_BLOCKS (100000),
# VIEW_RATE (blocks a second the worker hands over, 5000), RICHEDIT_BLOCKS (baseline, 1000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree_files=${1:-100000}
fixtures=${2:-/tmp/veskar-view-bench}
build=${VESKAR_BENCH_BUILD:-$root/build/win64}
file_size=1024
per_folder=1000

echo "== build ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" --target bench_view bench_tree >/dev/null

echo "== fixtures ($fixtures: $tree_files files of $file_size bytes)"
tree="$fixtures/tree-$tree_files"
if [ "$(find "$tree" -type f 2>/dev/null | wc -l)" != "$tree_files" ]; then
  rm -rf "$tree"
  left=$tree_files
  d=0
  while [ "$left" -gt 0 ]; do
    n=$((left < per_folder ? left : per_folder))
    mkdir -p "$tree/d$d"
    head -c $((n * file_size)) /dev/urandom | split -b "$file_size" -a 4 -d - "$tree/d$d/f"
    left=$((left - n))
    d=$((d + 1))
  done
fi
find "$tree" -type f -print0 | xargs -0 cat >/dev/null

source "$root/tools/wine-env.sh"
veskar_bench_prefix
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start

echo "load before: $(uptime)"
echo "== bench_view: ${VIEW_BLOCKS:-100000} blocks at ${VIEW_RATE:-5000} a second, rich edit baseline ${RICHEDIT_BLOCKS:-1000} blocks"
"$VESKAR_WINE64" "$build/bench/bench_view.exe" "${VIEW_BLOCKS:-100000}" "${VIEW_RATE:-5000}" \
  richedit "${RICHEDIT_BLOCKS:-1000}" | sed -u 's/\r$//'
echo "load between: $(uptime)"
echo "== bench_tree: $tree_files files"
"$VESKAR_WINE64" "$build/bench/bench_tree.exe" "Z:$(echo "$tree" | tr / '\\')" "$tree_files" |
  sed -u 's/\r$//'
echo "load after: $(uptime) (other work on the machine skews every figure)"
