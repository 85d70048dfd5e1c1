#!/usr/bin/env bash
# The Windows packages played as a player plays them, under Wine on an X
# server with openbox, in a Wine prefix of their own:
#   - the installer installs silently into Program Files with its Start-menu
#     shortcut; mozaika-pictures adds a photo under a Cyrillic name;
#   - the installed game, started from another folder, plays every mode with
#     the mouse (a deal, a drag onto a cell, a right-click turn in the rotation
#     modes, back), deals the added photo, and ends from "Выход"; its scratch
#     file lands in %LOCALAPPDATA%\mozaika and the installed files stay as
#     they were;
#   - the silent uninstaller leaves nothing of the install and keeps the
#     player's folder;
#   - the portable zip, unpacked into a folder with a Cyrillic name, plays the
#     same way with its scratch file beside it.
#   smoke.sh <setup.exe> <portable.zip>
# MOZAIKA_TEST_TOOLS names the folder of screen_geometry and screen_probe
# (built for Linux).
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  setup=$2
  zip=$3
  work=$4
  test_name=windows
  source "$(dirname "$0")/../xsession.sh"
  pids=()
  cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
  }
  trap cleanup EXIT

  # Without a window manager every window Wine hides costs it seconds.
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  until_true xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "openbox did not start"

  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot --init >/dev/null 2>&1 || fail "Wine cannot make its prefix"
  drive_c="$WINEPREFIX/drive_c"
  programs="$drive_c/Program Files/Mozaika"
  start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Мозаика"
  players="$drive_c/users/$(id -un)/AppData/Local/mozaika"
  snapshot() { (cd "$1" && find . -printf '%p %y %s %T@\n' | sort); }

  # ---- the installer ----
  wine "$setup" /S || fail "the installer failed"
  [ -f "$programs/mozaika.exe" ] || fail "nothing was installed in Program Files"
  [ -f "$programs/mozaika.installed" ] || fail "the installer did not mark its install"
  [ -f "$start_menu/Мозаика.lnk" ] || fail "no Start-menu shortcut \"Мозаика\""
  installed=$(snapshot "$programs")

  # A photo of the player's own, under a Cyrillic name.
  cp "$programs/Images/Diruriz/2x2/Кошка Челси.bmp" "$work/photo.bmp"
  added=$(wine "C:\\Program Files\\Mozaika\\mozaika-pictures.exe" add 2x2 "Моё фото" "Z:${work//\//\\}\\photo.bmp") ||
    fail "mozaika-pictures could not add a photo"
  echo "$added" | grep -q "Added \"Моё фото\" to 2x2" || fail "mozaika-pictures said: $added"
  wine "C:\\Program Files\\Mozaika\\mozaika-pictures.exe" list 2x2 | tr -d '\r' | grep -qx "Моё фото" ||
    fail "the added photo is not listed"

  # Plays every mode with the mouse, then deals the list entry $1 of the 2x2
  # mode, and ends the game.
  play() {
    until_true visible 1 || fail "the menu did not appear"
    until_true pixel_is $bare "$panel_colour" || fail "the menu's panel is not drawn"
    local mode tile cell before
    for mode in Im_2x2 Im_3x3 Im_4x4 Im_povorot_2x2 Im_povorot_3x3 Im_povorot_4x4; do
      tile=first_tile_$mode
      cell=first_cell_$mode
      mode_button=menu_$mode
      xdotool mousemove ${!mode_button} click 1
      until_true shown 2 || fail "$mode: the puzzle window did not appear"
      until_true pixel_is ${!cell} "$blank_cell" || fail "$mode: the board is not drawn"
      xdotool mousemove $puzzle_list click 1
      until_true pixel_is_not $puzzle_entry_0 "$blank_cell" || fail "$mode: the picture list did not open"
      xdotool mousemove $puzzle_entry_0 click 1
      until_true pixel_is_not ${!tile} "$blank_cell" || fail "$mode: the picture was not dealt"
      drag ${!tile} ${!cell}
      until_true pixel_is_not ${!cell} "$blank_cell" || fail "$mode: the tile did not move onto the cell"
      if [ "$mode" != "${mode#Im_povorot}" ]; then
        before=$(square ${!cell} 40)
        xdotool mousemove ${!cell} click 3
        until_true square_is_not ${!cell} 40 "$before" || fail "$mode: the right button did not turn the tile"
      fi
      xdotool mousemove $puzzle_back click 1
      until_true shown 1 || fail "$mode: back did not lead to the menu"
    done
    xdotool mousemove $menu_Im_2x2 click 1
    until_true shown 2 || fail "the puzzle window did not appear again"
    until_true pixel_is $first_cell_Im_2x2 "$blank_cell" || fail "the board is not blank again"
    xdotool mousemove $puzzle_list click 1
    until_true pixel_is_not $puzzle_entry_0 "$blank_cell" || fail "the picture list did not open"
    local entry=puzzle_entry_$1
    xdotool mousemove ${!entry} click 1
    until_true pixel_is_not $first_tile_Im_2x2 "$blank_cell" || fail "entry $1 was not dealt"
    xdotool mousemove $puzzle_back click 1
    until_true shown 1 || fail "back did not lead to the menu"
    xdotool mousemove $menu_BitBtn1 click 1
    until_true ended || fail "the game did not end from \"Выход\""
  }

  # ---- the installed game ----
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && exec wine "C:\\Program Files\\Mozaika\\mozaika.exe") &
  pid=$!
  pids+=($pid)
  play 3 # the photo added, after the three bundled pictures
  [ -f "$players/Images/Diruriz/buf.bmp" ] || fail "the scratch file is not in %LOCALAPPDATA%\\mozaika"
  [ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into its working directory"
  [ "$(snapshot "$programs")" = "$installed" ] || fail "the installed files changed"

  # ---- the uninstaller ----
  # It runs from a copy of itself and returns at once: wait for its work.
  wine "C:\\Program Files\\Mozaika\\Uninstall.exe" /S || fail "the uninstaller failed"
  gone() { [ ! -e "$programs" ] && [ ! -e "$start_menu" ]; }
  until_true gone || fail "the uninstaller left $(ls -A "$programs" "$start_menu" 2>&1 | tr '\n' ' ')"
  [ -f "$players/Images/Diruriz/2x2/Моё фото.bmp" ] || fail "the uninstaller took the player's folder"
  kept=$(snapshot "$players")

  # ---- the portable zip ----
  mkdir -p "$work/Игры"
  (cd "$work/Игры" && cmake -E tar xf "$zip") || fail "the zip cannot be unpacked"
  portable=$(find "$work/Игры" -name mozaika.exe -printf '%h\n' | head -1)
  [ -n "$portable" ] && [ ! -e "$portable/mozaika.installed" ] || fail "the zip holds no game, or an installed one"
  (cd "$portable" && exec wine ./mozaika.exe) &
  pid=$!
  pids+=($pid)
  play 0
  [ -f "$portable/Images/Diruriz/buf.bmp" ] || fail "the portable game's scratch file is not beside it"
  [ "$(snapshot "$players")" = "$kept" ] || fail "the portable game touched the player's folder"
  echo "windows: installed, played every mode, added a photo, uninstalled; the zip played where it was unpacked"
  exit 0
fi

setup=$(readlink -f "$1")
zip=$(readlink -f "$2")
for tool in Xvfb xdotool xprop xwininfo openbox wine; do
  command -v "$tool" >/dev/null || { echo "windows: $tool is missing (scripts/windows installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
"$(dirname "$0")/../with-xvfb.sh" "$0" --inside "$setup" "$zip" "$work"
