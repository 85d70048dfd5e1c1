#!/usr/bin/env bash
# Starts the real program on a real X server (Xvfb), clicks a mode, picks a
# picture from the list, drags a tile onto the left grid, goes back to the menu
# and leaves with the exit button. The program must end by itself, with status 0.
#   smoke.sh <mozaika binary> <repository root>
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  cd "$3"
  "$binary" &
  pid=$!
  fail() { echo "smoke: $*" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
  # Waits (up to 20 s) until the program shows this many windows.
  windows() {
    for _ in $(seq 200); do
      [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge "$1" ] && return 0
      sleep 0.1
    done
    fail "expected $1 visible windows"
  }
  windows 1
  sleep 1
  # The menu panel is centred on the 1024 x 768 screen at (112, 84).
  xdotool mousemove 504 175 click 1                 # Im_2x2
  windows 2
  sleep 1
  xdotool mousemove 586 160 click 1                 # open the picture list
  sleep 1
  xdotool key Down Return                           # first picture: deal it
  sleep 2
  xdotool mousemove 617 268 mousedown 1             # the top-left tile...
  sleep 0.2
  xdotool mousemove 400 268
  sleep 0.2
  xdotool mousemove 233 268 mouseup 1               # ...onto the top-left cell
  sleep 1
  [ -f Images/Diruriz/buf.bmp ] || fail "no swap happened (the scratch file was not written)"
  # The scratch file holds the cell dropped on: after a deal a cleared cell,
  # whose bottom-left pixel (the first in the file) is the silver border.
  corner=$(od -An -tx1 -j54 -N3 Images/Diruriz/buf.bmp | tr -d ' \n')
  [ "$corner" = "c0c0c0" ] || fail "the picture was not dealt (cell corner $corner)"
  xdotool mousemove 718 591 click 1                 # back picture
  sleep 1
  xdotool mousemove 509 600 click 1                 # "Выход"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after the exit button"
  wait "$pid" || fail "the program ended with status $?"
  echo "smoke: menu, deal, drag, back and exit all worked"
  exit 0
fi

binary=$(readlink -f "$1")
root=$(readlink -f "$2")
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "smoke: $tool is missing (scripts/deps test installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/Images" "$work/"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" --inside "$binary" "$work"
