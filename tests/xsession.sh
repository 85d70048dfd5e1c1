# Helpers for the tests that play the real program under Xvfb with xdotool.
# Sourced, with MOZAIKA_TEST_TOOLS naming the folder of screen_geometry and
# screen_probe; the caller sets `pid` to the program's process once started.

fail() { echo "${test_name:-test}: $*" >&2; exit 1; }
# Waits (up to 20 s, or $wait_steps tenths of a second) until a command succeeds.
until_true() {
  for _ in $(seq "${wait_steps:-200}"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The visible windows a search finds (xdotool search's options), one id a
# line. Debian 12's xdotool dies with "X Error ... BadWindow" when any window
# goes away while it looks, as if nothing matched: such a search is made again.
visible_windows() {
  local found
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    found=$(xdotool search --onlyvisible "$@" 2>&1)
    [[ $found == *"X Error"* ]] || break
  done
  grep -E '^[0-9]+$' <<<"$found" || true
}
# The program shows at least, or exactly, this many windows.
visible() { [ "$(visible_windows --pid "$pid" | wc -l)" -ge "$1" ]; }
shown() { [ "$(visible_windows --pid "$pid" | wc -l)" -eq "$1" ]; }
focused_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# Gives a window the keyboard, asking again until it has it (a window that was
# just closed may take the focus back with it for a moment).
take_focus() { xdotool windowfocus "$1" 2>/dev/null; focused_on "$1"; }
# The same for the window titled so, looked for again at each try (a window
# just shown may be found first under an id that goes away).
take_focus_named() { local id; id=$(named "$1"); [ -n "$id" ] && take_focus "$id"; }
# A visible window titled so (any program's), whether one shows, and how many.
named() { visible_windows --name "$1" | head -1; }
shows() { [ -n "$(named "$1")" ]; }
count_named() { visible_windows --name "$1" | wc -l; }
# The screen with-xvfb.sh made, and the display scaling the program is
# started with (screen_scale, as Qt applies it), if any.
screen=${MOZAIKA_SCREEN:-1024x768}
screen_width=${screen%x*}
screen_height=${screen#*x}
covers_screen() {
  local info
  info=$(xwininfo -id "$1")
  echo "$info" | grep -q "Absolute upper-left X:  0" && echo "$info" | grep -q "Absolute upper-left Y:  0" &&
    echo "$info" | grep -q "Width: $screen_width" && echo "$info" | grep -q "Height: $screen_height"
}

# Where the controls are on the screen: $menu_Im_2x2, $slot_Im12_4,
# $puzzle_list, $panel_top_left, ... each "x y".
tools=${MOZAIKA_TEST_TOOLS:?MOZAIKA_TEST_TOOLS names the folder of screen_geometry and screen_probe}
eval "$("$tools/screen_geometry" "$screen_width" "$screen_height" ${screen_scale:-})"
# Colours on the screen ($panel_colour, $blank_cell) come from screen_geometry
# too, as "red green blue".
pixel_is() { [ "$("$tools/screen_probe" pixel "$1" "$2")" = "$3" ]; }
pixel_is_not() { ! pixel_is "$@"; }
# A fingerprint of the square of that edge around a point.
square() { "$tools/screen_probe" region $(($1 - $3 / 2)) $(($2 - $3 / 2)) "$3" "$3"; }
square_is_not() { [ "$(square "$1" "$2" "$3")" != "$4" ]; }

# Drags with the left button from one screen point to another.
drag() { xdotool mousemove "$1" "$2" mousedown 1 mousemove $(($1 + 10)) $(($2 + 10)) mousemove "$3" "$4" mouseup 1; }
# The first pixel of a bitmap file (its bottom-left), as hex blue-green-red.
first_pixel() { od -An -tx1 -j54 -N3 "$1" | tr -d ' \n'; }
# Waits for the program to end by itself, then gives its exit status.
ended() { ! kill -0 "$pid" 2>/dev/null; }
