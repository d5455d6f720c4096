#!/usr/bin/env bash
# The Windows test programs' surroundings under Wine, kept in <build>/wine:
#   wine-session.sh start <build>   an X display (Xvfb) and a running wineserver,
#                                   with the Wine prefix made on first use
#   wine-session.sh stop <build>    ends both
#   wine-session.sh run <build> <program> [arguments...]
# The prefix (about 700 MB, some seconds to make) stays for later runs. It
# registers the fonts the display modules look up (Liberation Sans as Arial and
# under its own name) in the system's font registry, and lets no window be
# managed (there is no window manager).
#
# SUITE_WINE_ARCH chooses 64-bit Wine (win64, the default) or 32-bit Wine
# (win32, inside the root filesystem of root32.sh).
set -euo pipefail

command=$1
case $2 in
  /*) state=$2/wine ;;
  *) echo "wine-session: the build folder must be an absolute path (Wine changes its working folder)" >&2; exit 2 ;;
esac
shift 2
mkdir -p "$state"

export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=${SUITE_WINE_ARCH:-win64}
case $WINEARCH in
  win64) wine=/usr/lib/wine/wine64 ;;
  win32) wine=/usr/lib/wine/wine ;;
  *) echo "wine-session: SUITE_WINE_ARCH is win64 or win32" >&2; exit 2 ;;
esac
wineserver=/usr/lib/wine/wineserver

xvfb_running() { [ -s "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; }

use_display() {
  xvfb_running || { echo "wine-session: no display; run 'start' first" >&2; exit 1; }
  export DISPLAY=":$(cat "$state/display")"
}

# The prefix's settings, imported in one Wine process (each Wine start takes
# tens of seconds in an emulated machine):
# - Liberation Sans registered as Arial and under its own name in the
#   system's font registry, where the display modules look fonts up;
# - no window managed: no window manager runs on the display, and Wine must
#   not wait for one (closing a managed window would, two seconds each);
# - a test program that crashes ends with a backtrace in its output, not with
#   a dialog that waits for a person.
configure_prefix() {
  local fonts=/usr/share/fonts/truetype/liberation2 settings=$WINEPREFIX/drive_c/suite-settings.reg
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\n'
    local style file suffix
    for style in Regular Bold Italic BoldItalic; do
      file=LiberationSans-$style.ttf
      cp "$fonts/$file" "$WINEPREFIX/drive_c/windows/Fonts/"
      case $style in Regular) suffix="" ;; Bold) suffix=" Bold" ;; Italic) suffix=" Italic" ;; BoldItalic) suffix=" Bold Italic" ;; esac
      printf '"Arial%s (TrueType)"="%s"\n"Liberation Sans%s (TrueType)"="%s"\n' "$suffix" "$file" "$suffix" "$file"
    done
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n'
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"ShowCrashDialog"=dword:00000000\n'
  } >"$settings"
  "$wine" regedit /S 'C:\suite-settings.reg'
}

case $command in
  start)
    if ! xvfb_running; then
      rm -f "$state/display"
      # -displayfd: Xvfb picks a free display and writes its number.
      # Its output goes to a file: what stays running must not hold the
      # caller's (CTest's) pipes open.
      Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 </dev/null &
      echo $! >"$state/xvfb.pid"
      for _ in $(seq 100); do
        [ -s "$state/display" ] && break
        xvfb_running || { cat "$state/xvfb.log" >&2; exit 1; }
        sleep 0.1
      done
      [ -s "$state/display" ] || { echo "wine-session: Xvfb gave no display" >&2; exit 1; }
    fi
    use_display
    # The wineserver and Wine's own service processes (services, the desktop)
    # are kept running until 'stop', so that each program starts quickly; they
    # are started here, away from the caller's pipes.
    {
      if [ ! -e "$WINEPREFIX/suite-ready" ]; then
        rm -rf "$WINEPREFIX"
        "$wine" wineboot --init
        configure_prefix
        "$wineserver" --wait
        touch "$WINEPREFIX/suite-ready"
      fi
      "$wineserver" --persistent
      "$wine" wineboot
    } </dev/null >"$state/session.log" 2>&1 || { cat "$state/session.log" >&2; exit 1; }
    ;;
  stop)
    "$wineserver" --kill 2>/dev/null || true
    if xvfb_running; then kill "$(cat "$state/xvfb.pid")"; fi
    rm -f "$state/xvfb.pid" "$state/display"
    ;;
  run)
    use_display
    # Wine would make a prefix of its own without the settings above.
    [ -e "$WINEPREFIX/suite-ready" ] || { echo "wine-session: no prefix made by 'start' in $WINEPREFIX" >&2; exit 1; }
    exec "$wine" "$@"
    ;;
  *)
    echo "usage: wine-session.sh start|stop|run <build> [program arguments...]" >&2
    exit 2
    ;;
esac
