#!/usr/bin/env bash
# The digests' speed through the real hash job (bench_job digests: the job without the window),
# each whole process timed from outside against a baseline run in the same round:
#   1. each of BLAKE3, BLAKE2b, SHA3-256 and XXH128 alone over a 1 GiB file against its reference
#      tool run natively with one thread (b3sum --num-threads 1, b2sum, rhash --sha3-256,
#      xxhsum -H2); every command is also timed over a 4 KiB file and that start-up is
#      subtracted; ratio = the tool's time / the job's (goal: at least 0.9);
#   2. all nine digests at once over the same file against the two-processor floor: the larger of
#      the slowest digest alone and half the sum of every digest's time alone, each alone being
#      the job with that digest only, start-up subtracted (goal: at most 1.1);
#      XXH128 is faster than the platform's reads here, so each round also times a bare loop of
#      CreateFileW, ReadFile in the job's block size and XXH128 (bench_job bare FILE XXH128) over
#      the same file, and the same loop in reads of 256 KiB (its quickest block here): xxhsum
#      against those loops is as near as a program reading through the platform can come, and
#      the job is held against the first as well;
#   3. the four digests checked as designed over a 512 MiB file against a bare loop of
#      CryptoAPI's SHA256 (bench_job bare: CreateFileW, ReadFile in the job's block size,
#      CryptHashData), both whole processes with their start-up (goal: at most 1.1).
# The job's digests are held against the tools'. Each round prints the load (uptime) before and
# after; the end prints the best and the median of every ratio over the rounds.
#
#   tools/run-digest-bench.sh [FIXTURE_DIR]
#
# FIXTURE_DIR defaults to /tmp/veskar-digest-bench; its files (written once from /dev/urandom,
# never sparse) are reused. Environment: VESKAR_BENCH_BUILD (build folder, default build/win64),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one), VESKAR_BENCH_ROUNDS (3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=${1:-/tmp/veskar-digest-bench}
build=${VESKAR_BENCH_BUILD:-$root/build/win64}
rounds=${VESKAR_BENCH_ROUNDS:-3}

echo "== build ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" --target bench_job >/dev/null

echo "== fixtures ($fixtures)"
mkdir -p "$fixtures"
big=$fixtures/big-1g.bin mid=$fixtures/big-512m.bin tiny=$fixtures/tiny.bin
[ "$(stat -c %s "$big" 2>/dev/null || echo 0)" = 1073741824 ] || head -c 1073741824 /dev/urandom >"$big"
[ "$(stat -c %s "$mid" 2>/dev/null || echo 0)" = 536870912 ] || head -c 536870912 "$big" >"$mid"
[ "$(stat -c %s "$tiny" 2>/dev/null || echo 0)" = 4096 ] || head -c 4096 "$big" >"$tiny"
# Allocated blocks as large as the size: written data, not holes.
for f in "$big" "$mid"; do
  [ $(( $(stat -c '%b * %B' "$f") )) -ge "$(stat -c %s "$f")" ] || { echo "$f is sparse" >&2; exit 1; }
done
cat "$big" "$mid" "$tiny" >/dev/null

source "$root/tools/wine-env.sh"
veskar_bench_wine
win() { veskar_win_path "$1"; }
job() { "$VESKAR_WINE64" "$build/bench/bench_job.exe" "$@" | sed -u 's/\r$//'; }

# timed NAME COMMAND...: runs the command, keeps its output in $out/NAME and its wall seconds in
# the figures file.
out=$(mktemp -d /tmp/veskar-digest-bench-out.XXXXXX)
figures=$out/figures
timed() {
  local name=$1 start end
  shift
  start=$(date +%s.%N)
  "$@" >"$out/$name" 2>&1 || { echo "FAILED: $name"; cat "$out/$name"; exit 1; }
  end=$(date +%s.%N)
  echo "$round $name $(echo "$end - $start" | bc -l)" >>"$figures"
  # The processor seconds that bench_job counted inside the process.
  sed -n "s/.*processor seconds \([0-9.]*\).*/$round cpu-$name \1/p" "$out/$name" >>"$figures"
}
hex() { grep -o -m1 -E '[0-9a-f]{32,128}' "$out/$1"; }
jobhex() { sed -n "s/^digest $2: //p" "$out/$1"; }

new_digests=(BLAKE3 BLAKE2b SHA3-256 XXH128)
tool_of() {
  case $1 in
  BLAKE3) echo "b3sum --num-threads 1" ;;
  BLAKE2b) echo "b2sum" ;;
  SHA3-256) echo "rhash --sha3-256" ;;
  XXH128) echo "xxhsum -H2" ;;
  esac
}
old_digests=(MD5 SHA1 SHA256 CRC32 SHA512)

for round in $(seq 1 "$rounds"); do
  echo "== round $round of $rounds; load: $(uptime)"
  echo "$round load-before $(cut -d' ' -f1 /proc/loadavg)" >>"$figures"
  # Start-up: every command over 4 KiB.
  timed job-tiny job digests "$(win "$tiny")" all
  timed bare-tiny job bare "$(win "$tiny")"
  for d in "${new_digests[@]}"; do
    # shellcheck disable=SC2046
    timed "tool-tiny-$d" $(tool_of "$d") "$tiny"
  done
  # Each new digest against its tool, turn about which goes first.
  for d in "${new_digests[@]}"; do
    if [ $((round % 2)) = 1 ]; then
      # shellcheck disable=SC2046
      timed "tool-$d" $(tool_of "$d") "$big"
      timed "job-$d" job digests "$(win "$big")" "$d"
    else
      timed "job-$d" job digests "$(win "$big")" "$d"
      # shellcheck disable=SC2046
      timed "tool-$d" $(tool_of "$d") "$big"
    fi
    if [ "$(hex "tool-$d")" != "$(jobhex "job-$d" "$d")" ]; then
      echo "DIFFERENT $d: job '$(jobhex "job-$d" "$d")', $(tool_of "$d") '$(hex "tool-$d")'"
      exit 1
    fi
  done
  timed bare-XXH128 job bare "$(win "$big")" XXH128
  [ "$(hex tool-XXH128)" = "$(jobhex bare-XXH128 XXH128)" ] || { echo "DIFFERENT XXH128 in the bare loop"; exit 1; }
  timed bare-XXH128-256k job bare "$(win "$big")" XXH128 262144
  [ "$(hex tool-XXH128)" = "$(jobhex bare-XXH128-256k XXH128)" ] || { echo "DIFFERENT XXH128 in the bare loop"; exit 1; }
  for d in "${old_digests[@]}"; do
    timed "job-$d" job digests "$(win "$big")" "$d"
  done
  timed job-all job digests "$(win "$big")" all
  # The default digests against the bare SHA256 loop, turn about which goes first.
  if [ $((round % 2)) = 1 ]; then
    timed bare-512 job bare "$(win "$mid")"
    timed defaults-512 job digests "$(win "$mid")" defaults
  else
    timed defaults-512 job digests "$(win "$mid")" defaults
    timed bare-512 job bare "$(win "$mid")"
  fi
  [ "$(jobhex bare-512 SHA256)" = "$(jobhex defaults-512 SHA256)" ] || { echo "DIFFERENT SHA256 of the 512 MiB file"; exit 1; }
  echo "$round load-after $(cut -d' ' -f1 /proc/loadavg)" >>"$figures"
  echo "   load after the round: $(uptime)"
done

# The figures of every round, then the best and the median of each ratio.
awk -v rounds="$rounds" -v tools="$(for d in "${new_digests[@]}"; do printf '%s=%s;' "$d" "$(tool_of "$d")"; done)" '
  { t[$1, $2] = $3 }
  function median(a, n,   i, j, x) {
    for (i = 2; i <= n; ++i) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function summary(label, a, n, higher) {
    m = median(a, n)
    printf "%-34s best %6.3f  median %6.3f\n", label, higher ? a[n] : a[1], m
  }
  END {
    split(tools, pairs, ";")
    for (p in pairs) if (pairs[p] != "") { split(pairs[p], kv, "="); tool[kv[1]] = kv[2] }
    nd = split("BLAKE3 BLAKE2b SHA3-256 XXH128", nw, " ")
    na = split("MD5 SHA1 SHA256 CRC32 SHA512 BLAKE3 BLAKE2b SHA3-256 XXH128", all, " ")
    for (r = 1; r <= rounds; ++r) {
      printf "\nround %d, load average %s before, %s after (2 processors; start-up: job %.3f s, bare loop %.3f s)\n",
        r, t[r, "load-before"], t[r, "load-after"], t[r, "job-tiny"], t[r, "bare-tiny"]
      printf "  %-9s %10s %10s %-22s %8s\n", "digest", "Veskar s", "tool s", "tool", "tool/job"
      for (i = 1; i <= nd; ++i) {
        d = nw[i]
        js = t[r, "job-" d] - t[r, "job-tiny"]; ts = t[r, "tool-" d] - t[r, "tool-tiny-" d]
        ratio[d, r] = ts / js
        printf "  %-9s %10.3f %10.3f %-22s %8.3f\n", d, js, ts, tool[d], ts / js
      }
      bx = t[r, "bare-XXH128"] - t[r, "bare-tiny"]
      tx = t[r, "tool-XXH128"] - t[r, "tool-tiny-XXH128"]
      toolbare[r] = tx / bx
      jobbare[r] = bx / (t[r, "job-XXH128"] - t[r, "job-tiny"])
      printf "  bare ReadFile + XXH128 loop %.3f s: xxhsum / loop %.3f, loop / job %.3f\n", bx, toolbare[r], jobbare[r]
      bs = t[r, "bare-XXH128-256k"] - t[r, "bare-tiny"]
      toolsmall[r] = tx / bs
      printf "  the same loop in reads of 256 KiB %.3f s: xxhsum / loop %.3f\n", bs, toolsmall[r]
      sum = 0; slowest = 0
      printf "  alone, start-up subtracted:"
      for (i = 1; i <= na; ++i) {
        s = t[r, "job-" all[i]] - t[r, "job-tiny"]; sum += s; if (s > slowest) slowest = s
        printf " %s %.3f", all[i], s
      }
      floor = sum / 2 > slowest ? sum / 2 : slowest
      alls = t[r, "job-all"] - t[r, "job-tiny"]
      nine[r] = alls / floor
      printf "\n  all nine %.3f s; floor on 2 processors %.3f s (half of %.3f, slowest %.3f); ratio %.3f\n",
        alls, floor, sum, slowest, alls / floor
      cpu = 0
      for (i = 1; i <= na; ++i) cpu += t[r, "cpu-job-" all[i]]
      printf "  processor seconds in the job: all nine %.2f, the nine alone summed %.2f (ratio %.3f)\n",
        t[r, "cpu-job-all"], cpu, t[r, "cpu-job-all"] / cpu
      def[r] = t[r, "defaults-512"] / t[r, "bare-512"]
      defs[r] = (t[r, "defaults-512"] - t[r, "job-tiny"]) / (t[r, "bare-512"] - t[r, "bare-tiny"])
      printf "  512 MiB: four default digests %.3f s, bare SHA256 loop %.3f s (whole processes); ratio %.3f (%.3f with start-up subtracted)\n",
        t[r, "defaults-512"], t[r, "bare-512"], def[r], defs[r]
      printf "  processor seconds inside: four default digests %.2f, bare SHA256 loop %.2f\n",
        t[r, "cpu-defaults-512"], t[r, "cpu-bare-512"]
    }
    printf "\nover %d rounds\n", rounds
    for (i = 1; i <= nd; ++i) {
      for (r = 1; r <= rounds; ++r) a[r] = ratio[nw[i], r]
      summary(nw[i] " speed against " tool[nw[i]], a, rounds, 1)
    }
    summary("XXH128: xxhsum / bare loop", toolbare, rounds, 1)
    summary("XXH128: bare loop / job", jobbare, rounds, 1)
    summary("XXH128: xxhsum / bare loop in 256 KiB reads", toolsmall, rounds, 1)
    summary("all nine against the floor", nine, rounds, 0)
    summary("defaults against the bare loop", def, rounds, 0)
  }' "$figures"
echo "load at the end: $(uptime)"
rm -rf "$out"
