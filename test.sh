#!/usr/bin/env bash
# Installs what is missing, builds the host, win64 and win32 presets and runs every test:
# the host tests natively, the Windows tests under Wine in a throwaway prefix on a private
# X display. Exits non-zero when anything fails.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

tools/install-deps.sh || exit 1

for preset in host win64 win32; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null || exit 1
  cmake --build --preset "$preset" || exit 1
done

echo "== check binaries"
tools/check-binaries.sh build/win64 build/win32 || exit 1

logdir=$(mktemp -d /tmp/veskar-test.XXXXXX)
prefix="$logdir/wineprefix"

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh
cleanup() { veskar_wine_stop; rm -rf "$logdir"; }
trap cleanup EXIT

echo "== host tests"
ctest --preset host 2>&1 | tee "$logdir/host.log"
host_rc=${PIPESTATUS[0]}

echo "== Windows tests (64-bit, under Wine)"
veskar_wine_env "$prefix"
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
ctest --preset win64 2>&1 | tee "$logdir/win64.log"
win_rc=${PIPESTATUS[0]}

# One closing line over both runs.
count() { sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n 1; }
read -r host_failed host_total <<<"$(count "$logdir/host.log")"
read -r win_failed win_total <<<"$(count "$logdir/win64.log")"
failed=$(( ${host_failed:-0} + ${win_failed:-0} ))
total=$(( ${host_total:-0} + ${win_total:-0} ))
echo
echo "Total: $(( total - failed )) passed, $failed failed"

[ "$host_rc" -eq 0 ] && [ "$win_rc" -eq 0 ] && [ "$total" -gt 0 ]
