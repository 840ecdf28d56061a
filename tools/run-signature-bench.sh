#!/usr/bin/env bash
# Checks the publisher's signature of a large download in Veskar and with gpg, in the same run:
# a file of SIZE MiB (default 1024) of random bytes and its binary detached signature image.iso.sig
# made by gpg with a throwaway Ed25519 key. Each round times
#   - gpg --verify image.iso.sig image.iso (native, the baseline), and
#   - Veskar.exe /verify image.iso.sig under Wine, from its start until its job has ended
#     (VeskarProbe wait), with the same over a 4 KiB file and its signature subtracted (the
#     program's start and the probe's polling),
# then prints both, their ratio (goal: at most 1.1), the result line each gave and the load.
#
#   tools/run-signature-bench.sh [SIZE_MIB]
#
# Fixtures go below VESKAR_BENCH_FIXTURES (default /tmp/veskar-signature-bench) and are reused.
# VESKAR_BENCH_PREFIX: a Wine prefix to reuse (default a throwaway one); VESKAR_BENCH_ROUNDS
# (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-1024}
rounds=${VESKAR_BENCH_ROUNDS:-3}
fixtures=${VESKAR_BENCH_FIXTURES:-/tmp/veskar-signature-bench}
build=$root/build/win64

cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Veskar VeskarProbe >/dev/null

mkdir -p "$fixtures"
export GNUPGHOME=$fixtures/gnupg
image=$fixtures/image-$size.iso
small=$fixtures/small.iso
if [ ! -f "$fixtures/key.fpr" ]; then
  mkdir -p -m 700 "$GNUPGHOME"
  gpg --batch --passphrase '' --quick-gen-key 'Bench Publisher <bench@example.org>' ed25519 sign never \
    >/dev/null 2>&1
  gpg --batch --with-colons --list-keys | awk -F: '$1 == "fpr" { print $10; exit }' >"$fixtures/key.fpr"
fi
if [ ! -f "$image.sig" ]; then
  head -c $((size << 20)) /dev/urandom >"$image"
  head -c 4096 /dev/urandom >"$small"
  for file in "$image" "$small"; do
    gpg --batch --yes --detach-sign -o "$file.sig" "$file" 2>/dev/null
  done
fi

# shellcheck source=tools/wine-env.sh
source "$root/tools/wine-env.sh"
veskar_bench_prefix
trap 'gpgconf --kill gpg-agent; veskar_wine_stop; [ -z "$VESKAR_BENCH_THROWAWAY" ] || rm -rf "$VESKAR_BENCH_THROWAWAY"' EXIT
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
wine=$VESKAR_WINE64
# The key in the user's key store, one key a line as the key dialog stores it.
store=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Veskar
mkdir -p "$store"
echo "openpgp $(gpg --batch --export "$(cat "$fixtures/key.fpr")" | base64 -w0)" >"$store/keys.txt"

now() { date +%s.%N; }
# calc EXPRESSION: floating-point arithmetic over its numbers.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# veskar SIGNATURE: seconds from the program's start to its job's end; the result line on fd 3.
veskar() {
  local start end text
  start=$(now)
  "$wine" "$build/Veskar.exe" /verify "Z:${1//\//\\}" >/dev/null 2>&1 </dev/null &
  local program=$!
  text=$("$wine" "$build/VeskarProbe.exe" wait 600 | sed 's/\r$//')
  end=$(now)
  "$wine" "$build/VeskarProbe.exe" close 10 >/dev/null || true
  wait "$program" || true
  grep -m1 '^签名' <<<"$text" >&3 || echo "(no signature line)" >&3
  calc "$end - $start"
}
gpg_verify() {
  local start end
  start=$(now)
  gpg --batch --verify "$1" "$2" 2>&3 >/dev/null
  end=$(now)
  calc "$end - $start"
}

echo "== $size MiB, $rounds rounds; load: $(uptime)"
ratios=()
for round in $(seq "$rounds"); do
  g=$(gpg_verify "$image.sig" "$image" 3>"$fixtures/gpg.txt")
  base=$(veskar "$small.sig" 3>/dev/null)
  v=$(veskar "$image.sig" 3>"$fixtures/veskar.txt")
  net=$(calc "$v - $base")
  ratio=$(calc "$net / $g")
  ratios+=("$ratio")
  printf 'round %d: gpg --verify %.2f s; Veskar %.2f s - start %.2f s = %.2f s; ratio %s; load %s\n' \
    "$round" "$g" "$v" "$base" "$net" "$ratio" "$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "   gpg: $(grep -m1 'Good signature\|BAD signature' "$fixtures/gpg.txt" || echo '?')"
  echo "   Veskar: $(cat "$fixtures/veskar.txt")"
done
sorted=$(printf '%s\n' "${ratios[@]}" | sort -n)
echo "ratio Veskar / gpg: best $(head -n1 <<<"$sorted"), median $(sed -n "$(((rounds + 1) / 2))p" <<<"$sorted") (goal <= 1.1)"
echo "load at the end: $(uptime)"
