#!/usr/bin/env bash
# Starts the real program on a real X server (Xvfb): the menu takes the
# keyboard, a mode button brings up the puzzle window with the keyboard, Space
# there does not end the game, a picture is dealt with the keyboard alone, a
# tile is dragged onto the left grid, both windows cover the whole screen, the
# back picture gives the keyboard back to the menu, and the exit button ends
# the program with status 0. A second start while the game plays brings it
# forward and ends; of two starts at once, one plays; an idle game touches no
# file. Each start from a launcher has its launch finished (the launcher's
# busy cursor ends), the second one's by the running game.
#   smoke.sh <mozaika binary> <repository root>                   no window manager
#   smoke.sh <mozaika binary> <repository root> <test_panel binary>
#       the same under openbox, beside a panel that reserves a strip of the screen
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  cd "$3"
  panel=${4:-}
  test_name=smoke
  source "$(dirname "$0")/../xsession.sh"
  pids=()
  cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
  trap cleanup EXIT

  if [ -n "$panel" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    until_true xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "openbox did not start"
    # A window mapped while openbox is still starting can be lost: start the
    # panel again until openbox manages it. Seen only as mapped, it may still
    # be taken over (unmapped and mapped again in openbox's frame) a moment
    # later, so a check right after could find no panel: the window manager's
    # WM_STATE on it says the taking over is done.
    panel_managed() {
      local bar
      bar=$(visible_windows --name mozaika-test-panel | head -1)
      [ -n "$bar" ] && xprop -id "$bar" WM_STATE 2>/dev/null | grep -q "window state: Normal"
    }
    for _ in 1 2 3; do
      "$panel" &
      pids+=($!)
      wait_steps=50 until_true panel_managed && break
      kill "${pids[-1]}" 2>/dev/null || true
    done
    panel_managed || fail "the panel did not appear"
    # The strut goes on the panel's mapped window once openbox manages it.
    reserve() {
      local bar
      for bar in $(visible_windows --name mozaika-test-panel); do
        xprop -id "$bar" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0,0,0,40"
        xprop -id "$bar" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0,0,0,40,0,0,0,0,0,0,0,$((screen_width - 1))"
      done
      xprop -root _NET_WORKAREA | grep -q "0, 0, $screen_width, $((screen_height - 40))"
    }
    until_true reserve || fail "the panel reserves no strip"
  fi

  # What the game tells a launcher that started it (X11 startup notices).
  "$tools/x_launch" listen "$PWD/launch_notices" &
  pids+=($!)
  until_true test -e launch_notices || fail "x_launch does not listen"
  # A start as a launcher makes it, with its id and the time of the click.
  launch_id() { echo "$1_TIME$("$tools/x_launch" time)"; }
  launch_finished() { grep -qx "remove: ID=$1" launch_notices 2>/dev/null; }

  # Starts the game and waits for its menu with the keyboard ($1 begins the
  # failure's words).
  start_game() {
    launch=$(launch_id start)
    DESKTOP_STARTUP_ID=$launch "$binary" &
    pid=$!
    pids+=($pid)
    until_true visible 1 || fail "${1:-}the menu did not appear"
    menu=$(visible_windows --pid "$pid" | head -1)
    until_true focused_on "$menu" || fail "${1:-}the menu does not have the keyboard"
  }

  start_game
  until_true launch_finished "$launch" || fail "the launch of the game was not finished"
  until_true covers_screen "$menu" || fail "the menu does not cover the screen"
  until_true pixel_is $bare "$panel_colour" || fail "the menu's panel is not drawn"
  xdotool mousemove $menu_Im_2x2 click 1
  until_true visible 2 || fail "the puzzle window did not appear"
  puzzle=$(visible_windows --pid "$pid" | grep -vx "$menu" | head -1)
  until_true focused_on "$puzzle" || fail "the puzzle window does not have the keyboard"
  until_true covers_screen "$puzzle" || fail "the puzzle window does not cover the screen"
  until_true pixel_is $slot_Im22_1 "$blank_cell" || fail "the puzzle window's board is not drawn"
  # One game, one task bar entry with its icon: the puzzle window belongs to
  # the menu.
  [[ "$(xprop -id "$puzzle" WM_TRANSIENT_FOR)" == *"$(printf '0x%x' "$menu")"* ]] ||
    fail "the puzzle window does not belong to the menu"
  [[ "$(xprop -id "$menu" -len 16 _NET_WM_ICON)" == *"_NET_WM_ICON(CARDINAL) ="* ]] || fail "the menu has no icon"
  # Space must not reach the menu's "Выход"; then the list's first picture is
  # dealt from the keyboard alone. The deal seen proves the space was heard.
  xdotool key space Tab Down
  until_true pixel_is_not $slot_Im12_4 "$blank_cell" || fail "the keyboard did not deal a picture"
  kill -0 "$pid" 2>/dev/null || fail "Space in the puzzle window ended the game"
  # A second start while the game plays brings the game forward and ends.
  if [ -n "$panel" ]; then
    xdotool windowactivate "$(visible_windows --name mozaika-test-panel | head -1)" 2>/dev/null || true
    until_true focused_on "$(visible_windows --name mozaika-test-panel | head -1)" ||
      fail "the panel did not take the keyboard"
  fi
  second_launch=$(launch_id second)
  DESKTOP_STARTUP_ID=$second_launch "$binary" &
  second=$!
  second_ended() { ! kill -0 "$second" 2>/dev/null; }
  until_true second_ended || fail "a second start did not end"
  wait "$second" || fail "a second start ended with status $?"
  until_true focused_on "$puzzle" || fail "a second start did not bring the game forward"
  until_true launch_finished "$second_launch" || fail "the running game did not finish a second start's launch"
  shown 2 || fail "a second start changed the game's windows"
  drag $slot_Im12_4 $slot_Im22_1                    # the top-left tile onto the top-left cell
  until_true test -f Images/Diruriz/buf.bmp || fail "no swap happened (the scratch file was not written)"
  # The scratch file holds the cell dropped on: after a deal a cleared cell,
  # whose bottom-left pixel (the first in the file) is the silver border.
  corner=$(first_pixel Images/Diruriz/buf.bmp)
  [ "$corner" = "$frame_bgr" ] || fail "the cell dropped on was not a cleared one (corner $corner)"
  xdotool mousemove $puzzle_back click 1
  until_true focused_on "$menu" || fail "the menu did not get the keyboard back"
  # An idle game calls nothing of the file system: a later start is heard
  # through the game's channel, never looked for on the disk.
  timeout 2 strace -f -qq -e trace=%file -e signal=none -o "$PWD/idle.trace" -p "$pid" 2>/dev/null || true
  [ ! -s idle.trace ] || fail "the idle game used the file system: $(head -3 idle.trace)"
  xdotool mousemove $menu_BitBtn1 click 1
  until_true ended || fail "the program did not end after the exit button"
  wait "$pid" || fail "the program ended with status $?"

  # Two starts at the same moment: one game plays, the other ends at once.
  "$binary" &
  one=$!
  "$binary" &
  other=$!
  pids+=($one $other)
  either_ended() { ! kill -0 "$one" 2>/dev/null || ! kill -0 "$other" 2>/dev/null; }
  until_true either_ended || fail "two starts at once: neither ended"
  if kill -0 "$one" 2>/dev/null; then pid=$one; else pid=$other; fi
  until_true visible 1 || fail "two starts at once: no game appeared"
  until_true pixel_is $bare "$panel_colour" || fail "two starts at once: the menu's panel is not drawn"
  xdotool mousemove $menu_BitBtn1 click 1
  until_true ended || fail "the game did not end after the exit button"
  # A plain and a rotation mode played from the keyboard alone: Tab from
  # «Выход» to the 2x2 picture, Enter, Tab and Down deal, Right shows the
  # cursor on the right grid's top-left tile, Enter picks it up, Left Left
  # carries it to the left grid, Space puts it down (a swap, as a drop);
  # Escape goes back; Down three times reaches the rotation 2x2, R turns.
  rm -f Images/Diruriz/buf.bmp
  start_game "keys: "
  until_true pixel_is $bare "$panel_colour" || fail "keys: the menu's panel is not drawn"
  xdotool key Tab Return
  until_true visible 2 || fail "keys: Enter on the 2x2 picture did not open the puzzle window"
  puzzle=$(visible_windows --pid "$pid" | grep -vx "$menu" | head -1)
  until_true focused_on "$puzzle" || fail "keys: the puzzle window does not have the keyboard"
  xdotool key Tab Down
  until_true pixel_is_not $slot_Im12_4 "$blank_cell" || fail "keys: no picture was dealt"
  xdotool key Right Return Left Left space
  until_true test -f Images/Diruriz/buf.bmp || fail "keys: no swap happened (the scratch file was not written)"
  until_true pixel_is_not $slot_Im22_1 "$blank_cell" || fail "keys: the tile did not reach the left grid"
  xdotool key Escape
  until_true focused_on "$menu" || fail "keys: Escape did not go back to the menu"
  xdotool key Down Down Down Return
  until_true shown 2 || fail "keys: the rotation 2x2 did not open"
  puzzle=$(visible_windows --pid "$pid" | grep -vx "$menu" | head -1)
  until_true focused_on "$puzzle" || fail "keys: the rotation panel does not have the keyboard"
  xdotool key Tab Down
  until_true pixel_is_not $slot_ImP12_4 "$blank_cell" || fail "keys: no picture was dealt in the rotation mode"
  # The cursor's tile, less the frame drawn over its edges: a quarter turn
  # changes what it shows.
  read -r tile_x tile_y <<<"$slot_ImP12_4"
  inside_tile="$((tile_x - 60)) $((tile_y - 60)) 120 120"
  before=$("$tools/screen_probe" region $inside_tile)
  xdotool key Right r
  turned() { [ "$("$tools/screen_probe" region $inside_tile)" != "$before" ]; }
  until_true turned || fail "keys: R did not turn the tile"
  # The Russian layout, most players': the key marked R gives «к», and turns.
  setxkbmap ru
  before=$("$tools/screen_probe" region $inside_tile)
  xdotool key Cyrillic_ka
  until_true turned || fail "keys: the key marked R (Cyrillic ka, in the Russian layout) did not turn the tile"
  setxkbmap us
  # Another program's window opens over the game and closes: the game in
  # view keeps the keyboard, though a window manager may hand it to the menu
  # behind (openbox does).
  xmessage -name other_window "Другое окно" &
  other=$!
  pids+=($other)
  until_true shows other_window || fail "keys: the other window did not appear"
  kill "$other"
  until_true focused_on "$puzzle" || fail "keys: the game in view did not get the keyboard back after another window closed"
  xdotool key Escape
  until_true focused_on "$menu" || fail "keys: Escape did not go back from the rotation mode"
  xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space
  until_true ended || fail "keys: Space on «Выход» did not end the game"
  wait "$pid" || fail "keys: the game ended with status $?"
  echo "smoke: keyboard, whole screen, deal, drag, back and exit all worked, one game at a time, and a plain and a rotation mode played from the keyboard${panel:+ (openbox and a panel)}"
  exit 0
fi

binary=$(readlink -f "$1")
root=$(readlink -f "$2")
panel=${3:+$(readlink -f "$3")}
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools smoke "scripts/deps test" Xvfb xdotool xprop xwininfo strace ${panel:+openbox}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/Images" "$work/"
mozaika_runtime_folder "$work"
unset QT_QPA_PLATFORM
"$(dirname "$0")/../with-xvfb.sh" "$0" --inside "$binary" "$work" "$panel"
