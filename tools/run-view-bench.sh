#!/usr/bin/env bash
# Measures the result view and the window over large folder trees: builds the 64-bit
# bench_view and bench_tree, runs bench_view (100,000 report blocks handed over by a worker
# thread, with a bare rich edit control as the baseline for memory and Clear at a small count),
# makes trees of small files and runs bench_tree over each (the program's own command-line
# start: walk, job and view), each under Wine on a private display. Prints the machine's load
# before, between and after.
#
#   tools/run-view-bench.sh [TREE_FILES...]
#
# TREE_FILES: one or more tree sizes, in files of 1 KiB, 100 to a folder (default 100000);
# files a second at each size are printed against the first size's at the end, and the median of
# each size given more than once (10000 10000 1000000 10000 10000 brackets a large tree with runs
# of a small one, whose single figures move a lot with the machine). Environment:
# VESKAR_BENCH_BUILD (build folder, default build/win64), VESKAR_BENCH_BASELINE (another build
# folder whose bench_tree runs just before ours at every size: the figures before a change, in
# the same run), VESKAR_BENCH_FIXTURES (where the trees go, default /tmp/veskar-view-bench),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one), TREE_PER_FOLDER (100),
# VIEW_BLOCKS (100000; 0 leaves bench_view out), VIEW_RATE (blocks a second the worker hands
# over, 5000), RICHEDIT_BLOCKS (baseline, 1000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)
fixtures=${VESKAR_BENCH_FIXTURES:-/tmp/veskar-view-bench}
build=${VESKAR_BENCH_BUILD:-$root/build/win64}
baseline=${VESKAR_BENCH_BASELINE:-}
file_size=1024
per_folder=${TREE_PER_FOLDER:-100}
view_blocks=${VIEW_BLOCKS:-100000}

echo "== build ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" --target bench_view bench_tree >/dev/null
if [ -n "$baseline" ] && [ ! -f "$baseline/bench/bench_tree.exe" ]; then
  echo "no bench_tree.exe in $baseline"
  exit 1
fi

# make_tree FILES: a tree of FILES files of file_size random bytes, per_folder to a folder.
make_tree() {
  local files=$1 tree="$fixtures/tree-$1-$per_folder"
  if [ "$(find "$tree" -type f 2>/dev/null | wc -l)" != "$files" ]; then
    rm -rf "$tree"
    local left=$files d=0 n
    while [ "$left" -gt 0 ]; do
      n=$((left < per_folder ? left : per_folder))
      mkdir -p "$tree/d$d"
      head -c $((n * file_size)) /dev/urandom | split -b "$file_size" -a 4 -d - "$tree/d$d/f"
      left=$((left - n))
      d=$((d + 1))
    done
  fi
  echo "$tree"
}

echo "== fixtures ($fixtures: ${sizes[*]} files of $file_size bytes, $per_folder to a folder)"
for files in "${sizes[@]}"; do
  make_tree "$files" >/dev/null
done

source "$root/tools/wine-env.sh"
veskar_bench_prefix
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start

echo "load before: $(uptime)"
if [ "$view_blocks" -gt 0 ]; then
  echo "== bench_view: $view_blocks blocks at ${VIEW_RATE:-5000} a second, rich edit baseline ${RICHEDIT_BLOCKS:-1000} blocks"
  "$VESKAR_WINE64" "$build/bench/bench_view.exe" "$view_blocks" "${VIEW_RATE:-5000}" \
    richedit "${RICHEDIT_BLOCKS:-1000}" | sed -u 's/\r$//'
  echo "load between: $(uptime)"
fi

# run_tree LABEL BUILD FILES: bench_tree of BUILD over the tree of FILES files; its files a
# second go to the summary.
summary=()
run_tree() {
  local label=$1 dir=$2 files=$3 tree out rate
  tree=$(make_tree "$files")
  find "$tree" -type f -print0 | xargs -0 cat >/dev/null
  echo "== bench_tree ($label): $files files"
  out=$("$VESKAR_WINE64" "$dir/bench/bench_tree.exe" "Z:$(echo "$tree" | tr / '\\')" "$files" | sed -u 's/\r$//')
  echo "$out"
  rate=$(sed -n 's/^walk and job .*, \([0-9]*\) files a second$/\1/p' <<<"$out")
  summary+=("$label $files ${rate:-?}")
  echo "load: $(uptime)"
}
for files in "${sizes[@]}"; do
  [ -z "$baseline" ] || run_tree before "$baseline" "$files"
  run_tree now "$build" "$files"
done

echo "== files a second by tree size, against the first size of the same build"
for label in before now; do
  first=""
  for row in "${summary[@]}"; do
    read -r l files rate <<<"$row"
    [ "$l" = "$label" ] || continue
    [ -n "$first" ] || first=$rate
    echo "$label: $files files, $rate files a second ($(awk -v a="$rate" -v b="$first" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }') x the first size)"
  done
done
# A size given more than once (say 10000 1000000 10000, to bracket the large tree with small
# ones) is summed up by its median: single runs of a small tree move a lot with the machine.
echo "== medians by tree size, against the first size's median"
for label in before now; do
  printf '%s\n' "${summary[@]}" | awk -v label="$label" '
    $1 == label && $3 != "?" { if (!($2 in n)) order[++sizes] = $2; rates[$2, ++n[$2]] = $3 }
    END {
      for (i = 1; i <= sizes; ++i) {
        s = order[i]; k = n[s]
        for (a = 1; a <= k; ++a) v[a] = rates[s, a]
        for (a = 1; a <= k; ++a) for (b = a + 1; b <= k; ++b) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
        m = (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
        if (i == 1) first = m
        printf "%s: %s files, median %.0f files a second of %d runs (%.2f x the first size)\n", label, s, m, k, m / first
      }
    }'
done
echo "load after: $(uptime) (other work on the machine skews every figure)"
