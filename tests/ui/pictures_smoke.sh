#!/usr/bin/env bash
# The window «Мои картинки» on a real X server (Xvfb), started the way a file
# manager starts it: with a photo, from another folder. Enter adds the photo
# to every mode; a second start with another photo hands it to the open
# window and ends; «Играть» starts the game beside the window, which
# deals both photos in two modes.
#   pictures_smoke.sh <mozaika-pictures-gui binary> <repository root>
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  gui=$2
  work=$3
  test_name=pictures_smoke
  source "$(dirname "$0")/../xsession.sh"
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
  # Not installed: the window's library is the one beside it.
  library="$work/copy"

  listed() { grep -q "$2" "$library/Images/Diruriz/$1/Spisok.txt"; }
  in_every_mode() {
    local mode
    for mode in 2x2 3x3 4x4 Povorot_2x2 Povorot_3x3 Povorot_4x4; do listed "$mode" "$1" || return 1; done
  }
  # Enter in the adding dialog, with the keyboard on it.
  add_with_enter() {
    until_true shows "Новые картинки" || fail "the adding dialog did not appear"
    until_true take_focus_named "Новые картинки" || fail "the adding dialog does not take the keyboard"
    xdotool key Return
  }

  # Its help is in Russian, as the window is.
  help=$("$gui" --help) || fail "--help ended with status $?"
  for words in "свои фотографии как картинки игры" "--library <ПАПКА>" "Фотографии, которые нужно добавить"; do
    grep -qF -- "$words" <<<"$help" || fail "--help does not say «$words»: $help"
  done
  if grep -qE 'Photos|picture library|Displays' <<<"$help"; then fail "--help speaks English: $help"; fi

  (cd "$work" && exec "$gui" "$work/photos/Красное фото.bmp") &
  window=$!
  pids+=($window)
  add_with_enter
  red=$(printf '\xca\xf0\xe0\xf1\xed\xee\xe5 \xf4\xee\xf2\xee')   # "Красное фото" in Windows-1251
  until_true in_every_mode "$red" || fail "the photo was not added to every mode"
  until_true eval '! shows "Новые картинки"' || fail "the dialog stayed after adding"

  # A second start, as a file manager makes for another photo.
  "$gui" "$work/photos/Зелёное фото.bmp" &
  second=$!
  second_ended() { ! kill -0 "$second" 2>/dev/null; }
  until_true second_ended || fail "a second start of the window did not end"
  wait "$second" || fail "a second start of the window ended with status $?"
  kill -0 "$window" || fail "the window ended"
  add_with_enter
  green=$(printf '\xc7\xe5\xeb\xb8\xed\xee\xe5 \xf4\xee\xf2\xee')
  until_true in_every_mode "$green" || fail "the second start's photo was not added"

  # «Играть», the window's bottom-right button, starts the game beside the
  # window, in the same library.
  geometry=$(xwininfo -id "$(named "Мои картинки")")
  left=$(echo "$geometry" | sed -n 's/.*Absolute upper-left X: *//p')
  top=$(echo "$geometry" | sed -n 's/.*Absolute upper-left Y: *//p')
  width=$(echo "$geometry" | sed -n 's/.*Width: *//p')
  height=$(echo "$geometry" | sed -n 's/.*Height: *//p')
  xdotool mousemove $((left + width - 45)) $((top + height - 24)) click 1
  # The game playing in this library (other tests may run games of their own).
  game() {
    local candidate
    for candidate in $(pgrep -x mozaika); do
      [ "$(readlink "/proc/$candidate/cwd")" = "$library" ] && { echo "$candidate"; return 0; }
    done
    return 1
  }
  until_true game >/dev/null || fail "«Играть» started no game"
  pid=$(game)
  pids+=($pid)
  until_true visible 1 || fail "the game's menu did not appear"
  until_true pixel_is $bare "$panel_colour" || fail "the game's menu is not drawn"
  xdotool windowfocus "$(visible_windows --pid "$pid" | head -1)"
  deal_last() {
    xdotool mousemove $1 click 1
    until_true visible 2 || fail "the puzzle window did not appear"
    until_true pixel_is $2 "$blank_cell" || fail "the puzzle window's board is not drawn"
    xdotool key Tab End
  }
  deal_last "$menu_Im_2x2" "$slot_Im22_1"
  until_true pixel_is $slot_Im12_4 "0 255 0" || fail "the green photo was not dealt in 2x2"
  xdotool key Tab Up                                # a deal gives the keyboard to the panel
  until_true pixel_is $slot_Im12_4 "255 0 0" || fail "the red photo was not dealt in 2x2"
  xdotool mousemove $puzzle_back click 1
  until_true shown 1 || fail "the puzzle window did not go"
  deal_last "$menu_Im_povorot_3x3" "$slot_ImP23_1"
  until_true pixel_is $slot_ImP13_9 "0 255 0" || fail "the green photo was not dealt in 3x3 with turns"
  xdotool mousemove $puzzle_back click 1
  until_true shown 1 || fail "the puzzle window did not go"
  xdotool mousemove $menu_BitBtn1 click 1
  until_true ended || fail "the game did not end from the exit button"
  # Twenty starts within a moment, each with a photo, as a file manager
  # starts one per photo of a selection: one window, one dialog, every photo.
  kill "$window"
  window_ended() { ! kill -0 "$window" 2>/dev/null; }
  until_true window_ended || fail "the window did not end"
  for n in $(seq 20); do
    cp "$work/photos/Красное фото.bmp" "$work/photos/Фото $n.bmp"
  done
  starts=()
  for n in $(seq 20); do
    "$gui" "$work/photos/Фото $n.bmp" &
    starts+=($!)
  done
  pids+=("${starts[@]}")
  one_left() {
    local running=0 p
    for p in "${starts[@]}"; do kill -0 "$p" 2>/dev/null && running=$((running + 1)); done
    [ "$running" -eq 1 ]
  }
  until_true one_left || fail "twenty starts did not leave one window"
  for p in "${starts[@]}"; do
    if ! kill -0 "$p" 2>/dev/null; then
      wait "$p" || fail "a start that handed its photo over ended with status $?"
    fi
  done
  add_with_enter
  all_twenty() {
    local n photo
    photo=$(printf '\xd4\xee\xf2\xee') # "Фото" in Windows-1251
    for n in $(seq 20); do
      tr -d '\r' <"$library/Images/Diruriz/2x2/Spisok.txt" | grep -qx "$photo $n" || return 1
    done
  }
  until_true all_twenty || fail "not every one of the twenty photos was added"
  echo "pictures_smoke: photos added from a file manager's start and a second start, dealt in two modes; twenty starts at once gave one dialog with every photo"
  exit 0
fi

gui=$(readlink -f "$1")
root=$(readlink -f "$2")
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools pictures_smoke "scripts/deps test" Xvfb xdotool xwininfo pgrep
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the programs that is not installed, with its library beside them.
mkdir -p "$work/home" "$work/copy" "$work/photos"
cp "$gui" "$(dirname "$gui")/mozaika" "$work/copy/"
cp -r "$root/Images" "$work/copy/"
gui="$work/copy/$(basename "$gui")"
# Two photos of one colour each, 400 x 300 (24-bit bitmaps, rows bottom up).
le32() { printf "$(printf '\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"; }
solid_bmp() {
  local file=$1 pixel=$2 width=400 height=300
  { printf 'BM'; le32 $((54 + width * height * 3)); le32 0; le32 54; le32 40; le32 $width; le32 $height
    printf '\x01\x00\x18\x00'; le32 0; le32 $((width * height * 3)); le32 2835; le32 2835; le32 0; le32 0
    printf "$pixel%.0s" $(seq $width) >"$work/row"
    for _ in $(seq $height); do cat "$work/row"; done; } >"$file"
}
solid_bmp "$work/photos/Красное фото.bmp" '\x00\x00\xff'
solid_bmp "$work/photos/Зелёное фото.bmp" '\x00\xff\x00'
mozaika_runtime_folder "$work"
unset QT_QPA_PLATFORM XDG_DATA_HOME
HOME="$work/home" "$(dirname "$0")/../with-xvfb.sh" "$0" --inside "$gui" "$work"
