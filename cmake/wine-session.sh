#!/usr/bin/env bash
# wine-session.sh start|stop STATE_DIR PREFIX
#
# One Wine session for a build tree's Win32 tests: an Xvfb display, the
# private prefix PREFIX (created on first use) and a persistent wine server.
# What the test runner needs is written to STATE_DIR/env. With ZV3_DISPLAY
# set, that display is used instead of an Xvfb of its own.
set -u
action=$1 state=$2 prefix=$3

stop() {
  if [ -f "$state/env" ]; then
    (set -a; . "$state/env"; wineserver -k >/dev/null 2>&1)
  fi
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/env"
}

start() {
  stop
  mkdir -p "$state" "$prefix"
  rm -f "$state/display"
  if [ -n "${ZV3_DISPLAY:-}" ]; then
    display=$ZV3_DISPLAY
  else
    # Xvfb tells the display number it chose once it is ready.
    setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 \
      3>"$state/display" >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do
      [ -s "$state/display" ] && break
      sleep 0.1
    done
    if [ ! -s "$state/display" ]; then
      echo "wine-session: Xvfb did not start" >&2
      cat "$state/xvfb.log" >&2
      return 1
    fi
    display=:$(head -n1 "$state/display")
  fi

  # A Czech locale: Wine's ANSI code page is then Windows-1250, as on the
  # Czech Windows the tool is made for. Compiled into the build tree, so
  # the system's locales stay as they are.
  if [ ! -d "$state/locale/cs_CZ.UTF-8" ]; then
    mkdir -p "$state/locale"
    localedef -i cs_CZ -f UTF-8 "$state/locale/cs_CZ.UTF-8" >"$state/localedef.log" 2>&1
  fi
  cat >"$state/env" <<ENV
DISPLAY=$display
WINEPREFIX=$prefix
WINEARCH=win32
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
LANG=cs_CZ.UTF-8
LOCPATH=$state/locale
ENV
  set -a
  . "$state/env"
  set +a
  # The server's and Wine's helper processes outlive the commands that start
  # them; they must not hold the test runner's pipes open.
  wineserver -p >"$state/wineserver.log" 2>&1 </dev/null
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine-session: creating the Wine prefix (once per build tree)"
    wineboot -i >"$state/wineboot.log" 2>&1 </dev/null
  fi
  # The caption buttons of the frames Wine draws are Marlett glyphs.
  fonts="$prefix/drive_c/windows/Fonts"
  if [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  fi
  # No window manager runs on the display: Wine draws the frames itself and
  # handles activation and focus as Windows does.
  if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$state/wineboot.log" 2>&1 </dev/null
  fi
  wine cmd /c exit >"$state/warmup.log" 2>&1 </dev/null
  echo "wine-session: ready on $DISPLAY"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: wine-session.sh start|stop STATE_DIR PREFIX" >&2; exit 2 ;;
esac
