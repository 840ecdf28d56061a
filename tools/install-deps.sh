#!/usr/bin/env bash
# Installs, on a Debian machine, whatever the build, the tests and run.sh need and is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ git googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 xvfb xauth x11-utils fonts-wqy-microhei imagemagick rhash gnupg zip
  libgcrypt20-dev libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev librust-blake3-dev libxxhash-dev
  b3sum xxhash minisign signify-openbsd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
