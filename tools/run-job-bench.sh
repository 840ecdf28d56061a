#!/usr/bin/env bash
# Measures the hash job against the usual command-line tools on the same files: builds the 64-bit
# bench_job, makes the fixtures (one 1 GiB file and a tree of 10,000 files of 4 KiB), runs the
# job headless under Wine with all four digests, then rhash (MD5, SHA1, SHA256, CRC32 in one
# pass) and coreutils md5sum, sha1sum and sha256sum (one pass each, no CRC32) over the same
# files, and prints the ratios. The digests of the large file are compared with rhash's.
#
#   tools/run-job-bench.sh [FIXTURE_DIR]
#
# FIXTURE_DIR defaults to /tmp/veskar-job-bench; fixtures of the right size are reused.
# Environment: VESKAR_BENCH_BUILD (build folder, default build/win64 of the source tree),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one removed at the end).
# All timings are taken with the files in the page cache (each tool reads them once first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=${1:-/tmp/veskar-job-bench}
build=${VESKAR_BENCH_BUILD:-$root/build/win64}

big_size=1073741824
tree_files=10000
tree_file_size=4096

echo "== build ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" --target bench_job >/dev/null

echo "== fixtures ($fixtures)"
mkdir -p "$fixtures"
if [ "$(stat -c %s "$fixtures/big.bin" 2>/dev/null || echo 0)" != "$big_size" ]; then
  head -c "$big_size" /dev/urandom >"$fixtures/big.bin"
fi
if [ "$(find "$fixtures/tree" -type f -size ${tree_file_size}c 2>/dev/null | wc -l)" != "$tree_files" ]; then
  rm -rf "$fixtures/tree"
  # Ten folders of a thousand files each.
  for d in $(seq 0 9); do
    mkdir -p "$fixtures/tree/d$d"
    head -c $((tree_files / 10 * tree_file_size)) /dev/urandom |
      split -b "$tree_file_size" -a 3 -d - "$fixtures/tree/d$d/f"
  done
fi
cat "$fixtures/big.bin" >/dev/null
find "$fixtures/tree" -type f -print0 | xargs -0 cat >/dev/null

# seconds COMMAND...: runs COMMAND with its output discarded, prints the wall time in seconds.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

echo "== hash job under Wine"
source "$root/tools/wine-env.sh"
if [ -n "${VESKAR_BENCH_PREFIX:-}" ]; then
  prefix=$VESKAR_BENCH_PREFIX
  throwaway=""
else
  prefix=$(mktemp -d /tmp/veskar-bench-prefix.XXXXXX)
  throwaway=$prefix
fi
veskar_wine_env "$prefix"
cleanup() {
  veskar_wine_stop
  [ -z "$throwaway" ] || rm -rf "$throwaway"
}
trap cleanup EXIT
veskar_wine_prepare
veskar_wineserver_start
win_fixtures="Z:$(echo "$fixtures" | tr / '\\')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
job_log="$prefix.job-output"
"$VESKAR_WINE64" "$build/bench/bench_job.exe" "$win_fixtures" | sed -u 's/\r$//' | tee "$job_log"
job_output=$(cat "$job_log")
rm -f "$job_log"

field() { # field CASE NAME: the number after NAME on the job's line for CASE
  echo "$job_output" | grep "^$1" | sed -E "s/.* $2 +([0-9.]+).*/\1/"
}
job_big=$(field "one large file" seconds)
job_tree=$(field "many small files" seconds)

echo "== rhash --md5 --sha1 --sha256 --crc32"
rhash_big=$(seconds rhash --md5 --sha1 --sha256 --crc32 "$fixtures/big.bin")
rhash_tree=$(seconds rhash --md5 --sha1 --sha256 --crc32 -r "$fixtures/tree")
echo "one large file    seconds $rhash_big"
echo "many small files  seconds $rhash_tree"

echo "== coreutils md5sum + sha1sum + sha256sum (three passes, no CRC32)"
coreutils_big=0
coreutils_tree=0
for tool in md5sum sha1sum sha256sum; do
  coreutils_big=$(echo "$coreutils_big + $(seconds "$tool" "$fixtures/big.bin")" | bc -l)
  coreutils_tree=$(echo "$coreutils_tree + $(seconds sh -c "find '$fixtures/tree' -type f -print0 | xargs -0 $tool")" | bc -l)
done
echo "one large file    seconds $coreutils_big"
echo "many small files  seconds $coreutils_tree"

echo "== digests of big.bin: hash job against rhash"
expected=$(rhash --md5 --sha1 --sha256 --crc32 --printf '%{md5} %{sha1} %{sha-256} %{crc32}\n' "$fixtures/big.bin" |
  tr 'A-F' 'a-f')
got=$(echo "$job_output" | sed -n 's/^digest [A-Z0-9]*: //p' | tr '\n' ' ' | sed 's/ $//')
if [ "$expected" = "$got" ]; then echo "same"; else echo "DIFFERENT: job '$got', rhash '$expected'"; fi

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews every figure)"
echo "== ratios (hash job time / tool time; above 1 means the job is slower)"
printf 'one large file    vs rhash %6.2f   vs coreutils %6.2f\n' \
  "$(echo "$job_big / $rhash_big" | bc -l)" "$(echo "$job_big / $coreutils_big" | bc -l)"
printf 'many small files  vs rhash %6.2f   vs coreutils %6.2f\n' \
  "$(echo "$job_tree / $rhash_tree" | bc -l)" "$(echo "$job_tree / $coreutils_tree" | bc -l)"
