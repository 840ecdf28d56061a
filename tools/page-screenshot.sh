#!/usr/bin/env bash
# Makes the README's picture of the "校验值" page: builds the 64-bit extension and
# VeskarPageShow, writes a download and puts its SHA256 (from sha256sum) on the clipboard as a
# web page would, opens the page on a private Xvfb with the window's settings of MD5, SHA1,
# SHA256 and CRC32 plus SHA512, and saves the sheet, cropped, as a PNG.
#
#   tools/page-screenshot.sh [OUTPUT_PNG]
#
# OUTPUT_PNG defaults to docs/page-screenshot.png. VESKAR_BENCH_PREFIX: a Wine prefix to reuse
# (default a throwaway one removed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/page-screenshot.png}")
build=$root/build/win64

cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target VeskarShell VeskarPageShow >/dev/null

dir=$(mktemp -d /tmp/veskar-page-shot.XXXXXX)
head -c 4718592 /dev/urandom >"$dir/Veskar-1.4.2-x64.zip"
sha256=$(sha256sum "$dir/Veskar-1.4.2-x64.zip" | cut -d' ' -f1)

# shellcheck source=tools/wine-env.sh
source "$root/tools/wine-env.sh"
veskar_bench_prefix
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
wine=$VESKAR_WINE64
for name in MD5 SHA1 SHA256 CRC32 SHA512; do
  "$wine" reg add 'HKCU\SOFTWARE\Veskar' /v "$name" /t REG_DWORD /d 1 /f >/dev/null 2>&1
done
clsid=$(sed -n 's/^const wchar_t PropertyPageClsid\[\] = L"\(.*\)";$/\1/p' src/shell/ShellIntegration.cpp)
"$wine" "$build/VeskarPageShow.exe" "$build/VeskarShell64.dll" "$clsid" 40 "$sha256" \
  "Z:${dir//\//\\}\\Veskar-1.4.2-x64.zip" \
  >/dev/null 2>&1 &
show=$!
# A fresh prefix and a busy machine take a while to show the sheet and finish its digests.
sleep 25
mkdir -p "$(dirname "$out")"
import -display "$DISPLAY" -window root "$out.full.png"
convert "$out.full.png" -trim +repage -strip -colors 256 "PNG8:$out"
rm -f "$out.full.png"
wait "$show" || true
rm -rf "$dir"
echo "page-screenshot.sh: $out ($(stat -c %s "$out") bytes)"
