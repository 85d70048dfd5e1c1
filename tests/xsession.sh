# Helpers for the tests that play the real program under Xvfb with xdotool.
# Sourced; the caller sets `pid` to the program's process once started.

fail() { echo "${test_name:-test}: $*" >&2; exit 1; }
# Waits (up to 20 s) until a command succeeds.
until_true() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The program shows at least this many windows.
visible() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge "$1" ]; }
focused_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
covers_screen() {
  local info
  info=$(xwininfo -id "$1")
  echo "$info" | grep -q "Absolute upper-left X:  0" && echo "$info" | grep -q "Absolute upper-left Y:  0" &&
    echo "$info" | grep -q "Width: 1024" && echo "$info" | grep -q "Height: 768"
}
# Drags with the left button from one screen point to another.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove $(($1 + 10)) $(($2 + 10))
  sleep 0.2
  xdotool mousemove "$3" "$4" mouseup 1
}
# The first pixel of a bitmap file (its bottom-left), as hex blue-green-red.
first_pixel() { od -An -tx1 -j54 -N3 "$1" | tr -d ' \n'; }
# Waits for the program to end by itself, then gives its exit status.
ended() { ! kill -0 "$pid" 2>/dev/null; }
