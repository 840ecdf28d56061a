#!/usr/bin/env bash
# Makes dist/Veskar-<version>.zip: both programs (x64 and x86), each with both shell extension
# DLLs beside it (the system menu registers the 64-bit one for 64-bit programs such as Explorer
# and the 32-bit one for 32-bit programs, whichever program does it), the README, the licence and
# a SHA256SUMS of the programs and DLLs that `sha256sum -c` checks inside the unpacked folder.
# Builds the two Windows presets first unless --no-build is given.
#
#   tools/package.sh [--no-build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "${1:-}" != "--no-build" ]; then
  for preset in win64 win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
  done
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win64/CMakeCache.txt)
[ -n "$version" ] || { echo "package.sh: build/win64 is not configured" >&2; exit 1; }
# The release name carries major.minor.patch, like the window's caption.
short=$(cut -d. -f1-3 <<<"$version")
name="Veskar-$short"

command -v zip >/dev/null || { echo "package.sh: zip is missing (apt-get install zip)" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/x64" "$stage/$name/x86"
cp build/win64/Veskar.exe "$stage/$name/x64/Veskar.exe"
cp build/win32/Veskar.exe "$stage/$name/x86/Veskar.exe"
for arch in x64 x86; do
  cp build/win64/VeskarShell64.dll build/win32/VeskarShell32.dll "$stage/$name/$arch/"
done
cp README.md LICENSE "$stage/$name/"
(cd "$stage/$name" && sha256sum x64/Veskar.exe x64/VeskarShell64.dll x64/VeskarShell32.dll \
  x86/Veskar.exe x86/VeskarShell64.dll x86/VeskarShell32.dll >SHA256SUMS)

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$stage" && zip -q -r -X "$root/dist/$name.zip" "$name")
echo "dist/$name.zip"
(cd "$stage/$name" && cat SHA256SUMS)
