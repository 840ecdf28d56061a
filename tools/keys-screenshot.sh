#!/usr/bin/env bash
# Makes the README's pictures of the key dialog: builds VeskarKeysShow, fills a scratch key store
# with the key files of the window suite (tests/fixtures/keys: two valid OpenPGP keys, an expired
# and a revoked one, a minisign and a signify key), shows the dialog on a private Xvfb at 100 %
# and at 200 % (Wine's LogPixels 96 and 192) and saves each, cropped, as a PNG.
#
#   tools/keys-screenshot.sh [OUTPUT_PREFIX]
#
# OUTPUT_PREFIX defaults to docs/keys: docs/keys-100.png and docs/keys-200.png. VESKAR_BENCH_PREFIX:
# a Wine prefix to reuse (default a throwaway one removed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/keys}")
build=$root/build/win64
keys=$root/tests/fixtures/keys

cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target VeskarKeysShow >/dev/null

# shellcheck source=tools/wine-env.sh
source "$root/tools/wine-env.sh"
veskar_bench_prefix
# Room for the dialog at 200 %.
VESKAR_XVFB_SCREEN=2560x1600x24 veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
wine=$VESKAR_WINE64
winpath() { echo "Z:${1//\//\\}"; }

mkdir -p "$(dirname "$out")"
for scale in 100 200; do
  for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d $((96 * scale / 100)) /f >/dev/null 2>&1
  done
  "$VESKAR_WINESERVER" -k >/dev/null 2>&1 || true
  "$VESKAR_WINESERVER" -w
  veskar_wineserver_start
  store=$(mktemp -d /tmp/veskar-keys-shot.XXXXXX)
  "$wine" "$build/VeskarKeysShow.exe" "$(winpath "$store/keys.txt")" \
    "$(winpath "$keys/keys.asc")" "$(winpath "$keys/expired.gpg")" "$(winpath "$keys/revoked.asc")" \
    "$(winpath "$keys/minisign.pub")" "$(winpath "$keys/signify.pub")" >/dev/null 2>&1 </dev/null &
  show=$!
  sleep 8
  import -display "$DISPLAY" -window root "$out-$scale.full.png"
  convert "$out-$scale.full.png" -trim +repage -strip -colors 256 "PNG8:$out-$scale.png"
  rm -f "$out-$scale.full.png"
  kill "$show" 2>/dev/null || true
  wait "$show" 2>/dev/null || true
  rm -rf "$store"
  echo "keys-screenshot.sh: $out-$scale.png ($(stat -c %s "$out-$scale.png") bytes)"
done
