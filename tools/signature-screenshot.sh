#!/usr/bin/env bash
# Makes the README's two pictures of a signed download: a Debian-style folder (SHA512SUMS and
# its armoured signature SHA512SUMS.sign, made by gpg with a throwaway key) verified in Veskar
# with that key imported ("签名: 有效"), then the same after one digit of SHA512SUMS was changed
# ("签名: 无效"). Runs on a private Xvfb and saves each window, cropped, as a PNG.
#
#   tools/signature-screenshot.sh [VALID_PNG] [INVALID_PNG]
#
# Defaults: docs/signature-valid.png and docs/signature-invalid.png. VESKAR_BENCH_PREFIX: a Wine
# prefix to reuse (default a throwaway one removed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
valid=$(realpath -m "${1:-$root/docs/signature-valid.png}")
invalid=$(realpath -m "${2:-$root/docs/signature-invalid.png}")
build=$root/build/win64

cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Veskar VeskarProbe >/dev/null

work=$(mktemp -d /tmp/veskar-signature-shot.XXXXXX)
"$root/tests/host/make-signature-fixtures.sh" "$work" >/dev/null 2>&1
dir=$work/downloads/debian

# shellcheck source=tools/wine-env.sh
source "$root/tools/wine-env.sh"
veskar_bench_prefix
trap 'GNUPGHOME="$work/gnupg" gpgconf --kill gpg-agent; rm -rf "$work"; veskar_wine_stop; [ -z "$VESKAR_BENCH_THROWAWAY" ] || rm -rf "$VESKAR_BENCH_THROWAWAY"' EXIT
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
wine=$VESKAR_WINE64
for value in Width=1180 Height=520 Maximized=0 StayOnTop=0; do
  "$wine" reg add 'HKCU\SOFTWARE\Veskar' /v "${value%%=*}" /t REG_DWORD /d "${value#*=}" /f \
    >/dev/null 2>&1
done
# The publisher's key in the user's key store, as the key dialog stores it: one key a line.
store=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Veskar
mkdir -p "$store"
echo "openpgp $(GNUPGHOME=$work/gnupg gpg --batch --export "$(cat "$work/downloads/rsa.fpr")" | base64 -w0)" \
  >"$store/keys.txt"

shoot() { # checksum-file output
  "$wine" "$build/Veskar.exe" >/dev/null 2>&1 </dev/null &
  local program=$!
  "$wine" "$build/VeskarProbe.exe" verify "Z:${1//\//\\}" 60 | sed 's/\r$//'
  sleep 1
  mkdir -p "$(dirname "$2")"
  import -display "$DISPLAY" -window root "$2.full.png"
  convert "$2.full.png" -trim +repage -strip -colors 256 "PNG8:$2"
  rm -f "$2.full.png"
  "$wine" "$build/VeskarProbe.exe" close 10 || true
  wait "$program" || true
  echo "signature-screenshot.sh: $2 ($(stat -c %s "$2") bytes)"
}
shoot "$dir/SHA512SUMS" "$valid"
# One digit of the first digest changed: the signed list is no longer the one signed.
if [ "$(head -c 1 "$dir/SHA512SUMS")" = 0 ]; then digit=1; else digit=0; fi
sed -i "1s/^./$digit/" "$dir/SHA512SUMS"
shoot "$dir/SHA512SUMS" "$invalid"
