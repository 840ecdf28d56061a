#!/usr/bin/env bash
# Checks the two built programs: the 64-bit one is PE32+ for x86-64, the 32-bit one PE32 for
# i386; each carries the project's version resource and the icon group MAINICON as its first icon
# group; neither imports a MinGW runtime DLL (libstdc++, libgcc, libwinpthread), so each runs
# alone; each is large-address-aware (the 32-bit one then has 4 GB of address space on 64-bit
# Windows, not 2 GB). The shell extension DLL beside each (VeskarShell64.dll, VeskarShell32.dll)
# is checked for its machine, its version, its two COM exports and the same imports. Uses the
# MinGW binutils only.
#
#   tools/check-binaries.sh [WIN64_BUILD_DIR] [WIN32_BUILD_DIR]
#
# The folders default to build/win64 and build/win32 of the source tree. Prints every check
# and exits non-zero when any of them fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win64_dir=${1:-$root/build/win64}
win32_dir=${2:-$root/build/win32}

# The version the build was configured with: the project's one version in CMakeLists.txt.
expected_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win64_dir/CMakeCache.txt")
[ -n "$expected_version" ] || { echo "check-binaries: no configured version in $win64_dir"; exit 1; }
failures=0

ok() { echo "  ok:   $*"; }
fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }

# check_version RC_TEXT: the version in the decompiled resources.
check_version() {
  local resources=$1
  local numbers=${expected_version//./, }
  if grep -qx " FILEVERSION $numbers" <<<"$resources"; then
    ok "file version $expected_version"
  else
    fail "file version is not $expected_version (found: $(grep -m1 '^ FILEVERSION' <<<"$resources" || echo none))"
  fi
  if grep -qx " PRODUCTVERSION $numbers" <<<"$resources"; then
    ok "product version $expected_version"
  else
    fail "product version is not $expected_version (found: $(grep -m1 '^ PRODUCTVERSION' <<<"$resources" || echo none))"
  fi
  if grep -q "VALUE \"FileVersion\", \"$expected_version\"" <<<"$resources"; then
    ok "version string \"$expected_version\""
  else
    fail "no version string \"$expected_version\""
  fi
}

# check_resources RC_TEXT: version and icon group in the decompiled resources.
check_resources() {
  local resources=$1
  check_version "$resources"

  # Explorer shows the first icon group of the file.
  local groups
  groups=$(grep -E '^[^ ].* 14 /\* RT_GROUP_ICON \*/$' <<<"$resources" | sed 's| 14 /\* RT_GROUP_ICON \*/$||')
  if [ "$(head -n 1 <<<"$groups")" = '"MAINICON"' ]; then
    ok "first icon group is MAINICON ($(grep -c . <<<"$groups") group(s))"
  else
    fail "first icon group is not MAINICON (groups: $(tr '\n' ' ' <<<"${groups:-none}"))"
  fi
  local elements
  elements=$(sed -n '/^"MAINICON" 14 /,/^END/s|.*/\* Has \([0-9]*\) elements\..*|\1|p' <<<"$resources" | head -n 1)
  if [ "${elements:-0}" -gt 0 ]; then
    ok "MAINICON holds $elements image(s)"
  else
    fail "MAINICON holds no image"
  fi
}

# check_header FILE OBJDUMP FORMAT ARCHITECTURE FILE_KIND: format and machine, from the file header.
check_header() {
  local exe=$1 objdump=$2 format=$3 arch=$4 kind=$5
  local header
  header=$("$objdump" -f "$exe" 2>&1)
  if grep -q "file format $format\$" <<<"$header" && grep -q "^architecture: $arch," <<<"$header"; then
    ok "file format $format, architecture $arch"
  else
    fail "expected file format $format and architecture $arch; objdump -f says:"
    sed 's/^/        /' <<<"$header"
  fi
  if command -v file >/dev/null 2>&1; then
    local described
    described=$(file -b "$exe")
    if [[ $described == "$kind"* ]]; then
      ok "file: $described"
    else
      fail "file: expected \"$kind...\", got \"$described\""
    fi
  fi
}

# can_check FILE TRIPLE: names the file; false (after saying why) when it is missing or the
# binutils that read it are not installed.
can_check() {
  local file=$1 triple=$2 tool
  echo "== $file"
  if [ ! -f "$file" ]; then
    fail "no such file"
    return 1
  fi
  for tool in "$triple-objdump" "$triple-windres"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      fail "$tool is not installed"
      return 1
    fi
  done
}

# check_runtime_dlls IMPORTS: objdump -p's text names DLLs, none of them the MinGW runtime's.
check_runtime_dlls() {
  local dlls runtime
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$1")
  runtime=$(grep -iE '^(libstdc\+\+|libgcc|libwinpthread)' <<<"$dlls" | tr '\n' ' ')
  if [ -z "$dlls" ]; then
    fail "no imported DLLs found (objdump -p gave no import table)"
  elif [ -n "$runtime" ]; then
    fail "depends on MinGW runtime DLLs: $runtime"
  else
    ok "no MinGW runtime DLLs among: $(tr '\n' ' ' <<<"$dlls")"
  fi
}

# check_program EXE TRIPLE FORMAT ARCHITECTURE FILE_KIND
check_program() {
  local exe=$1 triple=$2 format=$3 arch=$4 kind=$5
  local objdump=$triple-objdump windres=$triple-windres
  can_check "$exe" "$triple" || return 0

  check_header "$exe" "$objdump" "$format" "$arch" "$kind"

  # Resources, decompiled to resource-script text.
  local resources
  if resources=$("$windres" -J coff -O rc -i "$exe" 2>&1); then
    check_resources "$resources"
  else
    fail "windres cannot read the resources:"
    sed 's/^/        /' <<<"$resources" | head -n 5
  fi

  # The file header's characteristics, then the imported DLLs: none of the MinGW runtime.
  local imports dlls
  imports=$("$objdump" -p "$exe" 2>&1)
  if sed -n '/^Characteristics /,/^$/p' <<<"$imports" | grep -q '^[[:space:]]*large address aware$'; then
    ok "large address aware"
  else
    fail "not large address aware; objdump -p says:"
    sed -n '/^Characteristics /,/^$/p' <<<"$imports" | sed 's/^/        /'
  fi
  check_runtime_dlls "$imports"
}

# check_extension DLL TRIPLE FORMAT ARCHITECTURE FILE_KIND
check_extension() {
  local dll=$1 triple=$2 format=$3 arch=$4 kind=$5
  local objdump=$triple-objdump windres=$triple-windres
  can_check "$dll" "$triple" || return 0
  local resources imports
  check_header "$dll" "$objdump" "$format" "$arch" "$kind"
  if resources=$("$windres" -J coff -O rc -i "$dll" 2>&1); then
    check_version "$resources"
  else
    fail "windres cannot read the resources"
  fi
  imports=$("$objdump" -p "$dll" 2>&1)
  local export
  for export in DllGetClassObject DllCanUnloadNow; do
    if grep -qE "\] $export\$" <<<"$imports"; then ok "exports $export"; else fail "does not export $export"; fi
  done
  check_runtime_dlls "$imports"
}

check_program "$win64_dir/Veskar.exe" x86_64-w64-mingw32 pei-x86-64 i386:x86-64 "PE32+ executable (GUI) x86-64"
check_program "$win32_dir/Veskar.exe" i686-w64-mingw32 pei-i386 i386 "PE32 executable (GUI) Intel 80386"
check_extension "$win64_dir/VeskarShell64.dll" x86_64-w64-mingw32 pei-x86-64 i386:x86-64 "PE32+ executable (DLL)"
check_extension "$win32_dir/VeskarShell32.dll" i686-w64-mingw32 pei-i386 i386 "PE32 executable (DLL)"

if [ "$failures" -eq 0 ]; then
  echo "check-binaries: all checks passed"
else
  echo "check-binaries: $failures check(s) failed"
  exit 1
fi
