#!/usr/bin/env bash
# The cross build's test emulator: runs a Windows program under 64-bit Wine in the prefix that
# test.sh prepared. Refuses to fall back to the user's own prefix.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; run the Windows tests through ./test.sh" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
exec /usr/lib/wine/wine64 "$@"
