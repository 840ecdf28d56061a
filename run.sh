#!/usr/bin/env bash
# Builds what is missing and starts the 64-bit Veskar on the given files and folders.
#   ./run.sh [path...]
# With a display (DISPLAY set and reachable) the window opens there and stays until you close
# it. Without one the program runs on a private Xvfb: the script waits until the job has ended,
# prints the result view's text, saves a screenshot of the window to build/screenshot.png and
# closes the program.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

tools/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Veskar VeskarProbe

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh
# A prefix of its own that outlives the run, so that settings persist as on a user's machine.
veskar_wine_env "${VESKAR_WINEPREFIX:-$HOME/.cache/veskar/wineprefix}"
wine=$VESKAR_WINE64

# Paths as Windows sees them: absolute ones on drive Z:, relative ones against the current
# folder (Wine starts the program there), both with backslashes.
args=()
for path in "$@"; do
  case "$path" in
    /*) path="Z:$path" ;;
  esac
  args+=("${path//\//\\}")
done

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  veskar_wine_prepare
  exec "$wine" build/win64/Veskar.exe "${args[@]}"
fi

trap veskar_wine_stop EXIT
veskar_xvfb_start
veskar_wine_prepare
veskar_wineserver_start
"$wine" build/win64/Veskar.exe "${args[@]}" >/dev/null 2>&1 </dev/null &
program=$!
if [ ${#args[@]} -gt 0 ]; then
  "$wine" build/win64/VeskarProbe.exe wait "${VESKAR_RUN_TIMEOUT:-3600}" || {
    echo "run.sh: the job did not end in time" >&2
  }
else
  sleep 3
  "$wine" build/win64/VeskarProbe.exe text 30 || true
fi
echo
shot=build/screenshot.png
import -display "$DISPLAY" -window root "$shot.full.png"
convert "$shot.full.png" -trim +repage "$shot"
rm -f "$shot.full.png"
echo "run.sh: screenshot saved to $shot"
"$wine" build/win64/VeskarProbe.exe close 10 || true
wait "$program" || true
