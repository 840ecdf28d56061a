#!/usr/bin/env bash
# Makes the README's picture of a verification: builds the 64-bit program, writes a small
# download folder with a SHA512SUMS from the real sha512sum, then spoils it the way users meet
# it (one file changed afterwards, one gone, one line cut short), verifies it in Veskar on a
# private Xvfb and saves the window, cropped, as a PNG.
#
#   tools/verify-screenshot.sh [OUTPUT_PNG]
#
# OUTPUT_PNG defaults to docs/verify-screenshot.png. Environment: VESKAR_SHOT_DIR (the fixture's
# parent folder, default /tmp/veskar-shot; its Downloads folder is made afresh),
# VESKAR_BENCH_PREFIX (Wine prefix to reuse; default a throwaway one removed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/verify-screenshot.png}")
base=${VESKAR_SHOT_DIR:-/tmp/veskar-shot}
build=$root/build/win64

cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Veskar VeskarProbe >/dev/null

dir=$base/Downloads
rm -rf "$dir"
mkdir -p "$dir"
head -c 1843200 /dev/urandom >"$dir/Veskar-1.4.2-x64-setup.exe"
head -c 1630208 /dev/urandom >"$dir/Veskar-1.4.2-x86-setup.exe"
head -c 286720 /dev/urandom >"$dir/使用说明.pdf"
printf 'Veskar 1.4.2\n\n- Checksum files: save and verify.\n' >"$dir/release-notes.txt"
printf 'MIT License\n' >"$dir/LICENSE.txt"
(cd "$dir" && sha512sum -- * >SHA512SUMS)
printf '3f2a9c07e1  Veskar-1.4.2-portable.zip\n' >>"$dir/SHA512SUMS"
printf 'Veskar 1.4.2 (fixed)\n' >>"$dir/release-notes.txt"
rm "$dir/LICENSE.txt"

# shellcheck source=tools/wine-env.sh
source "$root/tools/wine-env.sh"
# The same prefix handling as the benchmarks: VESKAR_BENCH_PREFIX or a throwaway one.
veskar_bench_prefix
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
wine=$VESKAR_WINE64
# Large enough for every block, the summary and the mismatch line's expected digest. The store
# takes a stored size only together with the window's other position values.
for value in Width=1180 Height=700 Maximized=0 StayOnTop=0; do
  "$wine" reg add 'HKCU\SOFTWARE\Veskar' /v "${value%%=*}" /t REG_DWORD /d "${value#*=}" /f \
    >/dev/null 2>&1
done

"$wine" "$build/Veskar.exe" >/dev/null 2>&1 </dev/null &
program=$!
"$wine" "$build/VeskarProbe.exe" verify "Z:${dir//\//\\}\\SHA512SUMS" 60 | sed 's/\r$//'
sleep 1
mkdir -p "$(dirname "$out")"
import -display "$DISPLAY" -window root "$out.full.png"
convert "$out.full.png" -trim +repage -strip -colors 256 "PNG8:$out"
rm -f "$out.full.png"
"$wine" "$build/VeskarProbe.exe" close 10 || true
wait "$program" || true
echo "verify-screenshot.sh: $out ($(stat -c %s "$out") bytes)"
