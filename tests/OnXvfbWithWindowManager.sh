#!/usr/bin/env bash
# Runs a test program on a display of its own with a window manager, as a
# user's desktop has them: Xvfb, then openbox, then the program on Qt's X11
# platform. Exit status 77 (ctest: skipped) where Xvfb, openbox or xdotool
# is missing (scripts/setup test installs them).
#   OnXvfbWithWindowManager.sh PROGRAM [ARGS...]
set -euo pipefail
for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: no $tool here (scripts/setup test installs it)"
    exit 77
  fi
done
# Xvfb picks a free display and tells it on a descriptor of ours.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 -u "$fd" number || { echo "Xvfb did not start"; kill "$xvfb"; exit 1; }
export DISPLAY=":$number"
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null; wait "$wm" "$xvfb" 2>/dev/null || true' EXIT
# The window manager owns the screen once it has said so to the X server.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
