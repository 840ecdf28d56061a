#!/usr/bin/env bash
# Measures the hash job against baselines measured in the same run: builds the 64-bit bench_job,
# makes the fixtures (one 1 GiB file, trees of 2,000 files of 4 KiB and 10,000 of 1 KiB, and files of a few
# sizes between 4 KiB and 1 MiB), then runs under Wine, each round in fresh processes:
#   - the large file: the job with all five digests against the slowest digest alone on the same
#     bytes (just before and just after the job, so that a change of the machine's speed shows),
#     and the job's peak working set; then the job with the program's default digests the same way;
#   - each tree: the floor (one thread doing the job's platform work per file with the default
#     options: open, size, read, MD5/SHA1/SHA256 through one provider, CRC-32, the version only
#     for image heads, size text, time, close) against the job, in files per second;
# and once the comparison that picks the job's inline block limit. The digests of the large file
# are held against rhash's, and rhash's own time is printed as a native reference.
#
#   tools/run-job-bench.sh [FIXTURE_DIR]
#
# FIXTURE_DIR defaults to /tmp/veskar-job-bench; fixtures of the right size are reused.
# Environment: VESKAR_BENCH_BUILD (build folder, default build/win64 of the source tree),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one removed at the end),
# VESKAR_BENCH_ROUNDS (rounds of the large-file and tree figures, default 2),
# VESKAR_BENCH_BIG_MIB (size of the large file, default 1024; say so when you make it smaller).
# All timings are taken with the files in the page cache. Other work on the machine skews every
# figure: the load is printed before and after each round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=${1:-/tmp/veskar-job-bench}
build=${VESKAR_BENCH_BUILD:-$root/build/win64}
rounds=${VESKAR_BENCH_ROUNDS:-2}
big_size=$(( ${VESKAR_BENCH_BIG_MIB:-1024} * 1048576 ))

echo "== build ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" --target bench_job >/dev/null

echo "== fixtures ($fixtures)"
mkdir -p "$fixtures"
df -h "$fixtures" | tail -1
if [ "$(stat -c %s "$fixtures/big.bin" 2>/dev/null || echo 0)" != "$big_size" ]; then
  head -c "$big_size" /dev/urandom >"$fixtures/big.bin"
fi
# tree COUNT SIZE: COUNT files of SIZE bytes in folders of a thousand.
make_tree() {
  local count=$1 tree_file_size=$2 dir="$fixtures/tree-$1"
  if [ "$(find "$dir" -type f -size ${tree_file_size}c 2>/dev/null | wc -l)" != "$count" ]; then
    rm -rf "$dir"
    for d in $(seq 0 $(( (count + 999) / 1000 - 1 ))); do
      mkdir -p "$dir/d$d"
      local here=$(( count - d * 1000 < 1000 ? count - d * 1000 : 1000 ))
      head -c $((here * tree_file_size)) /dev/urandom | split -b "$tree_file_size" -a 3 -d - "$dir/d$d/f"
    done
  fi
}
make_tree 2000 4096
make_tree 10000 1024
# sizes/: a thousand files each of 4 to 64 KiB, fewer of 256 KiB and 1 MiB.
for fixture_size in 0004k:4096:1000 0008k:8192:1000 0016k:16384:1000 0032k:32768:1000 0064k:65536:1000 \
  0256k:262144:200 1024k:1048576:50; do
  IFS=: read -r name size count <<<"$fixture_size"
  dir="$fixtures/sizes/$name"
  if [ "$(find "$dir" -type f -size ${size}c 2>/dev/null | wc -l)" != "$count" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    head -c $((size * count)) /dev/urandom | split -b "$size" -a 3 -d - "$dir/f"
  fi
done
cat "$fixtures/big.bin" >/dev/null
find "$fixtures" -path "$fixtures/big.bin" -prune -o -type f -print0 | xargs -0 cat >/dev/null

source "$root/tools/wine-env.sh"
veskar_bench_wine
win() { veskar_win_path "$1"; }
bench() { "$VESKAR_WINE64" "$build/bench/bench_job.exe" "$@" | sed -u 's/\r$//'; }

big_output=""
for round in $(seq 1 "$rounds"); do
  echo "== round $round of $rounds; load: $(uptime)"
  big_output=$(bench big "$(win "$fixtures/big.bin")")
  echo "$big_output" | grep -v '^digest '
  bench tree "$(win "$fixtures/tree-2000")"
  bench tree "$(win "$fixtures/tree-10000")"
  echo "   load after the round: $(uptime)"
done

echo "== inline block limit; load: $(uptime)"
bench inline "$(win "$fixtures/sizes")"

echo "== digests of big.bin: hash job against rhash"
start=$(date +%s.%N)
expected=$(rhash --printf '%{md5} %{sha1} %{sha-256} %{crc32} %{sha-512}\n' "$fixtures/big.bin" |
  tr 'A-F' 'a-f')
end=$(date +%s.%N)
got=$(echo "$big_output" | sed -n 's/^digest [A-Z0-9]*: //p' | tr '\n' ' ' | sed 's/ $//')
if [ "$expected" = "$got" ]; then echo "same"; else echo "DIFFERENT: job '$got', rhash '$expected'"; fi
printf 'rhash, all five digests natively, seconds %.3f\n' "$(echo "$end - $start" | bc -l)"
echo "load at the end: $(uptime)"
