#!/usr/bin/env bash
# Measures verifications against checksum files of many lines. Three modes:
#
#   tools/run-verify-bench.sh [FIXTURE_DIR]
#       A verification against the hash job over the same files, both in the same run of
#       bench_verify: FILES files of 1 KiB in folders of a thousand (100,000 unless
#       VESKAR_VERIFY_FILES says otherwise); bench_verify writes the checksum file from the job's
#       own records and prints each round and the ratio verification / hash job.
#   tools/run-verify-bench.sh missing [COUNT...]
#       The real window verifying checksum files whose files are all missing (bench_verify window),
#       at each COUNT (default 100000 200000 1000000) twice: every entry below one folder of 186
#       characters ("<186 x m>/fNNNNNNN.bin") and short names, a thousand to a folder
#       ("missing/dNNNN/fNNNNNNN.bin"). Each count runs the job alone first (bench_verify job: no
#       window, its hand-offs only counted), then the window. Prints each run and, at the end, the time an entry of each
#       run against the first count's of the same names (flat: 1.0).
#   tools/run-verify-bench.sh present [COUNT]
#       The real window verifying a checksum file (written by sha256sum) whose COUNT files (default
#       1000000) all exist, 1 KiB each, a hundred to a folder.
#   tools/run-verify-bench.sh refused
#       The job alone over a checksum file of the largest size allowed (256 MiB) that holds only
#       zero bytes, refused as one line too long: its peak working set against that size.
#
# Fixtures go below VESKAR_BENCH_FIXTURES (default /tmp/veskar-verify-bench) and are reused.
# Environment: VESKAR_BENCH_BUILD (build folder, default build/win64 of the source tree; a folder
# with only bench/bench_verify.exe in it runs that program unbuilt),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one removed at the end),
# VESKAR_BENCH_ROUNDS (default 3). The load is printed before, between and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=compare
case "${1:-}" in
  missing | present | refused) mode=$1; shift ;;
esac
fixtures=${VESKAR_BENCH_FIXTURES:-/tmp/veskar-verify-bench}
[ "$mode" != compare ] || fixtures=${1:-$fixtures}
build=${VESKAR_BENCH_BUILD:-$root/build/win64}
rounds=${VESKAR_BENCH_ROUNDS:-3}
size=1024
digest=$(printf 'veskar' | sha256sum | cut -d' ' -f1)

# A folder that holds only bench/bench_verify.exe (a copy kept from an earlier build, for a
# baseline) is used as it is.
if [ ! -f "$build/bench/bench_verify.exe" ] || [ -f "$build/CMakeCache.txt" ]; then
  echo "== build ($build)"
  cmake --preset win64 -B "$build" >/dev/null
  cmake --build "$build" --target bench_verify >/dev/null
fi

windows_path() { echo "Z:$(echo "$1" | tr / '\\')"; }

# missing_sums COUNT long|short: a checksum file of COUNT entries whose files do not exist.
missing_sums() {
  local count=$1 names=$2 sums="$fixtures/missing-$2-$1/missing.sha256"
  if [ ! -f "$sums" ]; then
    mkdir -p "$(dirname "$sums")"
    awk -v n="$count" -v d="$digest" -v names="$names" 'BEGIN {
      long = sprintf("%186s", ""); gsub(/ /, "m", long)
      for (i = 0; i < n; ++i)
        if (names == "long") printf "%s  %s/f%07d.bin\n", d, long, i
        else printf "%s  missing/d%04d/f%07d.bin\n", d, int(i / 1000), i
    }' >"$sums"
  fi
  echo "$sums"
}

# present_sums COUNT: COUNT files of 1 KiB, a hundred to a folder, and sha256sum's file of them.
present_sums() {
  local count=$1 tree="$fixtures/present-$1" sums="$fixtures/present-$1.sha256"
  if [ ! -f "$sums" ] || [ "$(wc -l <"$sums")" != "$count" ]; then
    rm -rf "$tree"
    local left=$count d=0 n
    while [ "$left" -gt 0 ]; do
      n=$((left < 100 ? left : 100))
      mkdir -p "$tree/d$d"
      head -c $((n * size)) /dev/urandom | split -b "$size" -a 4 -d - "$tree/d$d/f"
      left=$((left - n))
      d=$((d + 1))
    done
    (cd "$fixtures" && find "present-$count" -type f -print0 | sort -z | xargs -0 sha256sum) >"$sums"
  fi
  echo "$sums"
}

if [ "$mode" = compare ]; then
  count=${VESKAR_VERIFY_FILES:-100000}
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
fi

source "$root/tools/wine-env.sh"
veskar_bench_prefix
[ "$mode" = compare ] || veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
echo "== load before: $(uptime)"

run_window() {
  "$VESKAR_WINE64" "$build/bench/bench_verify.exe" window "$(windows_path "$1")" | sed -u 's/\r$//'
}

run_job() {
  "$VESKAR_WINE64" "$build/bench/bench_verify.exe" job "$(windows_path "$1")" | sed -u 's/\r$//'
}

case "$mode" in
  compare)
    "$VESKAR_WINE64" "$build/bench/bench_verify.exe" "$(windows_path "$dir")" "$rounds" | sed -u 's/\r$//'
    ;;
  missing)
    counts=("$@")
    [ ${#counts[@]} -gt 0 ] || counts=(100000 200000 1000000)
    summary=()
    for names in long short; do
      for count in "${counts[@]}"; do
        sums=$(missing_sums "$count" "$names")
        echo "== $count missing entries, $names names"
        run_job "$sums"
        out=$(run_window "$sums")
        echo "$out"
        per=$(sed -n 's/^verification .*, \([0-9.]*\) us an entry$/\1/p' <<<"$out")
        summary+=("$names $count ${per:-?}")
        echo "== load: $(uptime)"
      done
    done
    echo "== time an entry against the first count of the same names"
    printf '%s\n' "${summary[@]}" | awk '
      $3 != "?" { if (!($1 in first)) first[$1] = $3
                  printf "%s names, %s entries: %s us an entry (%.2f x the first count)\n", $1, $2, $3, $3 / first[$1] }'
    ;;
  present)
    count=${1:-1000000}
    echo "== fixture: $count files of $size bytes"
    sums=$(present_sums "$count")
    find "$fixtures/present-$count" -type f -print0 | xargs -0 cat >/dev/null
    echo "== $count present entries"
    run_window "$sums"
    ;;
  refused)
    sums="$fixtures/zero-256MiB.sha256"
    [ -f "$sums" ] || truncate -s 256M "$sums"
    echo "== a checksum file of 256 MiB of zero bytes"
    run_job "$sums"
    ;;
esac
echo "== load after: $(uptime)"
