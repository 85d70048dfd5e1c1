#!/usr/bin/env bash
# The game at display scalings that would push its 800 x 600 panel past the
# screen's edges (150 % and 200 % on 1024 x 768 and 1366 x 768 screens, asked
# for as desktops ask: QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS): the game
# takes the largest quarter step that fits (125 % on both), and the four
# corners of both windows' panels are on the screen. Factors no screen has
# (0, not a number, infinite, huge or tiny) are taken as 1: the game shows.
#   scaling.sh <mozaika binary> <repository root>
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  cd "$3"
  test_name=scaling
  screen_scale=$4
  source "$(dirname "$0")/../xsession.sh"
  trap '[ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
  corners_shown() {
    local corner
    for corner in "$panel_top_left" "$panel_top_right" "$panel_bottom_left" "$panel_bottom_right"; do
      pixel_is $corner "$panel_colour" || return 1
    done
    # ... and the window beyond them: the panel ends there.
    pixel_is_not $outside_top_left "$panel_colour" && pixel_is_not $outside_bottom_right "$panel_colour"
  }
  # Only the game is scaled, not the tools that read the screen.
  env "$5" "$binary" &
  pid=$!
  until_true visible 1 || fail "the menu did not appear ($screen, ${5})"
  until_true corners_shown || fail "the menu's panel is not whole on the screen ($screen, ${5})"
  xdotool mousemove $menu_Im_2x2 click 1
  until_true visible 2 || fail "the puzzle window did not appear ($screen, ${5})"
  until_true corners_shown || fail "the puzzle window's panel is not whole on the screen ($screen, ${5})"
  until_true pixel_is $slot_Im22_1 "$blank_cell" || fail "the board is not where it belongs ($screen, ${5})"
  xdotool mousemove $puzzle_back click 1
  until_true shown 1 || fail "the puzzle window did not go"
  xdotool mousemove $menu_BitBtn1 click 1
  until_true ended || fail "the game did not end from the exit button"
  exit 0
fi

binary=$(readlink -f "$1")
root=$(readlink -f "$2")
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools scaling "scripts/deps test" Xvfb xdotool xwininfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/Images" "$work/"
mozaika_runtime_folder "$work"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
for screen in 1024x768 1366x768; do
  for asked in QT_SCALE_FACTOR=1.5 QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS=1.5; do
    MOZAIKA_SCREEN="$screen" "$(dirname "$0")/../with-xvfb.sh" "$0" --inside "$binary" "$work" 1.25 "$asked"
  done
done
for asked in QT_SCALE_FACTOR=0 QT_SCALE_FACTOR=nan QT_SCALE_FACTOR=inf QT_SCALE_FACTOR=1e9 QT_SCALE_FACTOR=1e-300 \
             QT_SCREEN_SCALE_FACTORS=1e9; do
  MOZAIKA_SCREEN=1024x768 "$(dirname "$0")/../with-xvfb.sh" "$0" --inside "$binary" "$work" 1 "$asked"
done
echo "scaling: both panels whole at 150 % and 200 % on 1024 x 768 and 1366 x 768, and at 100 % for factors no" \
     "screen has"
