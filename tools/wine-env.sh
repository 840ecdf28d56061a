# Sourced by test.sh and run.sh: a private Wine prefix and display for the Windows programs.
# Nothing here touches ~/.wine or the user's own X display unless asked to.

VESKAR_WINE64=/usr/lib/wine/wine64
VESKAR_WINESERVER=/usr/lib/wine/wineserver64
[ -x "$VESKAR_WINESERVER" ] || VESKAR_WINESERVER=/usr/lib/wine/wineserver
VESKAR_XVFB_PID=""

# veskar_wine_env PREFIX: every later Wine call of this shell uses PREFIX.
veskar_wine_env() {
  export WINEPREFIX="$1"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Gecko/Mono prompts when the prefix is made; a crash exits at once instead of waiting
  # in the debugger.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  export WINESERVER="$VESKAR_WINESERVER"
}

# veskar_xvfb_start: a private X display for this shell's Windows programs.
veskar_xvfb_start() {
  local n
  for n in $(seq 91 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  VESKAR_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  export DISPLAY=":$n"
}

# veskar_wine_prepare: creates the prefix on first use, with the CJK font linked and windows
# unmanaged (dialogs close at once without a window manager).
veskar_wine_prepare() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$VESKAR_WINE64" wineboot -i >/dev/null 2>&1 </dev/null
  fi
  local reg="$WINEPREFIX/veskar-setup.reg"
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]' \
    '"Tahoma"="wqy-microhei.ttc,WenQuanYi Micro Hei"' \
    '"MS Shell Dlg"="wqy-microhei.ttc,WenQuanYi Micro Hei"' \
    '"MS Shell Dlg 2"="wqy-microhei.ttc,WenQuanYi Micro Hei"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
    '"Managed"="N"' '' >"$reg"
  "$VESKAR_WINE64" regedit /S "$reg" >/dev/null 2>&1 </dev/null
  "$VESKAR_WINESERVER" -w
}

# veskar_wineserver_start: a detached wineserver, so that test runners capturing output do
# not wait on its inherited pipes.
veskar_wineserver_start() {
  "$VESKAR_WINESERVER" -p >/dev/null 2>&1 </dev/null
  "$VESKAR_WINE64" cmd /c exit >/dev/null 2>&1 </dev/null || true
}

veskar_wine_stop() {
  "$VESKAR_WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "$VESKAR_XVFB_PID" ]; then
    kill "$VESKAR_XVFB_PID" 2>/dev/null || true
    wait "$VESKAR_XVFB_PID" 2>/dev/null || true
    VESKAR_XVFB_PID=""
  fi
}

# veskar_bench_prefix: the prefix of a benchmark script: VESKAR_BENCH_PREFIX when set, else a
# throwaway one; either way the display and wineserver stop, and a throwaway prefix goes, when
# the script exits.
veskar_bench_prefix() {
  VESKAR_BENCH_THROWAWAY=""
  if [ -n "${VESKAR_BENCH_PREFIX:-}" ]; then
    veskar_wine_env "$VESKAR_BENCH_PREFIX"
  else
    VESKAR_BENCH_THROWAWAY=$(mktemp -d /tmp/veskar-bench-prefix.XXXXXX)
    veskar_wine_env "$VESKAR_BENCH_THROWAWAY"
  fi
  trap 'veskar_wine_stop; [ -z "$VESKAR_BENCH_THROWAWAY" ] || rm -rf "$VESKAR_BENCH_THROWAWAY"' EXIT
}

# veskar_bench_wine: a benchmark script's Wine without a display: its prefix (veskar_bench_prefix),
# prepared, and a detached wineserver.
veskar_bench_wine() {
  veskar_bench_prefix
  veskar_wine_prepare
  veskar_wineserver_start
}

# veskar_win_path PATH: the Windows form of a Linux path, as Wine's drive Z: shows it.
veskar_win_path() { echo "Z:$(echo "$1" | tr / '\\')"; }
