#!/usr/bin/env bash
# Installs the game into a staging folder (DESTDIR) and plays the installed
# command from an unrelated folder under Xvfb with a home of its own: the menu
# appears, a picture is dealt and a tile swapped, the scratch file lands in the
# player's folder and nothing of the staged tree changes; under a file size
# limit a swap that cannot write its scratch file is reported and changes
# nothing; a picture added to the staged library shows up at the next start.
# Then the preparing step's failures (a home that refuses new folders, a file
# where the game folder belongs, no room to write a list) give their message
# and a non-zero status, with the error box where there is a display.
#   install.sh <cmake> <build folder>
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  command=$2
  work=$3
  test_name=install
  source "$(dirname "$0")/../xsession.sh"
  trap '[ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
  folder="$HOME/.local/share/mozaika"
  library=$(dirname "$(dirname "$(readlink -f "$command")")")/share/mozaika/Images

  # Starts the game (the command given, which ends in the game) and deals the
  # 2x2 list's last picture with the keyboard.
  start_and_deal() {
    "$@" &
    pid=$!
    until_true visible 1 || fail "the menu did not appear"
    until_true pixel_is $bare "$panel_colour" || fail "the menu's panel is not drawn"
    xdotool mousemove $menu_Im_2x2 click 1
    until_true visible 2 || fail "the puzzle window did not appear"
    until_true pixel_is $slot_Im22_1 "$blank_cell" || fail "the puzzle window's board is not drawn"
    xdotool key Tab End                             # the last picture of the list
    until_true pixel_is_not $slot_Im12_4 "$blank_cell" || fail "no picture was dealt"
  }
  # Back to the menu, and out by its exit button.
  leave() {
    xdotool mousemove $puzzle_back click 1
    until_true shown 1 || fail "the puzzle window did not go"
    xdotool mousemove $menu_BitBtn1 click 1
    until_true ended || fail "the game did not end from the exit button"
    wait "$pid" || fail "the game ended with status $?"
  }
  # Plays one game in the 2x2 mode: drags the top-left tile onto its
  # right-hand neighbour, so that the scratch file holds that neighbour's piece
  # of the picture.
  play() {
    rm -f "$folder/Images/Diruriz/buf.bmp"
    start_and_deal "$command"
    drag $slot_Im12_4 $slot_Im12_3                  # the top-left tile onto its neighbour
    until_true test -f "$folder/Images/Diruriz/buf.bmp" || fail "no swap: no scratch file in the player's folder"
    leave
  }

  cd "$work/elsewhere"
  play
  [ -f "$folder/Images/Diruriz/buf.bmp" ] || fail "the scratch file is not in the player's folder"
  [ ! -e "$work/elsewhere/Images" ] || fail "something was written in the working directory"
  [ -L "$folder/Images/Fon/fon_vivozad.jpg" ] || fail "the pictures are not links to the installed ones"

  # A file size limit too small for the scratch file: the swap says it
  # cannot write it, both tiles stay as they were, the game plays on, and no
  # temporary file stays.
  start_and_deal bash -c 'ulimit -f 50 && exec "$0" 2>/dev/null' "$command"
  tile=$(square $slot_Im12_4 60)
  drag $slot_Im12_4 $slot_Im22_1
  until_true visible 3 || fail "no error box for a swap that could not write its scratch file"
  xdotool key Return
  until_true shown 2 || fail "the error box did not go"
  [ "$(square $slot_Im12_4 60)" = "$tile" ] || fail "the tile changed although the swap failed"
  pixel_is $slot_Im22_1 "$blank_cell" || fail "the cell changed although the swap failed"
  [ -z "$(find "$folder/Images/Diruriz" -maxdepth 1 -name '*.tmp')" ] || fail "a temporary file stayed"
  kill -0 "$pid" 2>/dev/null || fail "the file size limit ended the game"
  leave

  # The staged library gains a picture: a red square.
  mode="$library/Diruriz/2x2"
  printf 'BM\x66\x8b\x05\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x5c\x01\x00\x00\x5c\x01\x00\x00'\
'\x01\x00\x18\x00\x00\x00\x00\x00\x30\x8b\x05\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    >"$mode/Красный квадрат.bmp"
  printf '\x00\x00\xff%.0s' $(seq 348) >"$work/row"
  for _ in $(seq 348); do cat "$work/row"; done >>"$mode/Красный квадрат.bmp"
  cp "$mode/Красный квадрат.bmp" "$mode/Красный квадрат_образец.bmp"
  printf '\xca\xf0\xe0\xf1\xed\xfb\xe9 \xea\xe2\xe0\xe4\xf0\xe0\xf2\r\n' >>"$mode/Spisok.txt"
  play
  [ "$(first_pixel "$folder/Images/Diruriz/buf.bmp")" = "0000ff" ] || fail "the new picture was not dealt"

  # A selection of twelve photos sent to the installed «Мои картинки» while
  # another program holds the library longer than a start waits for its lock
  # (the game starting on a busy machine): every later start hands its photo
  # to the first and ends, no box appears, and once the library is free one
  # dialog holds all twelve.
  gui=$(dirname "$(readlink -f "$command")")/mozaika-pictures-gui
  mkdir -p "$work/photos"
  for n in $(seq 12); do cp "$mode/Красный квадрат.bmp" "$work/photos/Снимок $n.bmp"; done
  flock "$folder/.mozaika-lock" sleep 14 &
  holder=$!
  starts=()
  for n in $(seq 12); do
    "$gui" "$work/photos/Снимок $n.bmp" 2>>"$work/gui-stderr" &
    starts+=($!)
  done
  # One of them is first (whichever took the window's lock); the others end.
  handed_over() {
    local p running=()
    for p in "${starts[@]}"; do kill -0 "$p" 2>/dev/null && running+=("$p"); done
    [ "${#running[@]}" -eq 1 ] && pid=${running[0]}
  }
  until_true handed_over || fail "later starts waited for the busy library: $(cat "$work/gui-stderr")"
  for p in "${starts[@]}"; do
    [ "$p" = "$pid" ] || wait "$p" || fail "a later start ended with status $?: $(cat "$work/gui-stderr")"
  done
  wait "$holder"
  dialog_up() { shows "Новые картинки"; }
  until_true dialog_up || fail "no adding dialog once the library was free: $(cat "$work/gui-stderr")"
  until_true take_focus_named "Новые картинки" || fail "the adding dialog does not take the keyboard"
  xdotool key Return
  snapshots() {
    local n
    for n in $(seq 12); do grep -q "$(printf '\xd1\xed\xe8\xec\xee\xea') $n"$'\r' "$folder/Images/Diruriz/2x2/Spisok.txt" || return 1; done
  }
  until_true snapshots || fail "not every one of the twelve photos was added"
  kill "$pid"
  echo "install: the installed game plays in the player's folder and sees a new picture; twelve starts of «Мои картинки» on a busy library give one dialog with every photo"
  exit 0
fi

cmake=$1
build=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools install "scripts/deps test" Xvfb xdotool xwininfo
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

DESTDIR="$work/stage" "$cmake" --install "$build" >/dev/null
command=$(find "$work/stage" -path '*/bin/mozaika' | head -1)
[ -n "$command" ] || fail "no mozaika command was installed"
mkdir -p "$work/home" "$work/elsewhere"
snapshot() { (cd "$work/stage" && find . -printf '%p %y %s %l %T@\n' | sort); }
before=$(snapshot)

mozaika_runtime_folder "$work"
unset QT_QPA_PLATFORM XDG_DATA_HOME
HOME="$work/home" "$here/../with-xvfb.sh" "$0" --inside "$command" "$work"
# The red square added to the library is the one change.
[ "$(snapshot | grep -v 'Diruriz/2x2')" = "$(echo "$before" | grep -v 'Diruriz/2x2')" ] ||
  fail "the staged tree changed"

# The preparing step's failures, without a display: a message and status 1.
expect_failure() {
  local home=$1 words=$2 status=0
  (cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$command") 2>"$work/stderr" || status=$?
  [ "$status" -ne 0 ] || fail "no failure with HOME=$home"
  grep -q "^mozaika: Cannot prepare the game folder.*$words" "$work/stderr" ||
    fail "unclear message with HOME=$home: $(cat "$work/stderr")"
}
if [ "$(id -u)" -eq 0 ]; then
  expect_failure /proc "cannot create /proc/.local"    # refuses new folders even to root
else
  mkdir -p "$work/locked" && chmod 555 "$work/locked"
  expect_failure "$work/locked" "cannot create $work/locked/.local"
fi
mkdir -p "$work/blocked/.local/share" && echo "a file" >"$work/blocked/.local/share/mozaika"
expect_failure "$work/blocked" "something other than a folder is in its place"
expect_failure "$work/no-such-home" "does not exist"

# No room for a single byte (ulimit -f 0) when the player's list must be
# written again: the start says what it could not write, ends with status 1
# and leaves no temporary file. (Its words go through a pipe: a file would be
# cut off by the limit too.)
rm "$work/home/.local/share/mozaika/Images/Diruriz/2x2/Spisok.txt"
status=0
said=$(cd "$work/elsewhere" && ulimit -f 0 && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" "$command" 2>&1) ||
  status=$?
[ "$status" -eq 1 ] || fail "a file size limit at the start gave status $status: $said"
echo "$said" | grep -q "^mozaika: Cannot prepare the game folder.*cannot write Images/Diruriz/2x2/Spisok.txt" ||
  fail "unclear message under a file size limit: $said"
[ -z "$(find "$work/home/.local/share/mozaika" -name '*.tmp')" ] || fail "a temporary file stayed after the start"

# With a display the same failure shows the standard error box; OK ends it.
HOME="$work/blocked" "$here/../with-xvfb.sh" bash -c '
  source "'"$here"'/../xsession.sh"
  test_name=install
  "'"$command"'" 2>/dev/null &
  pid=$!
  box() { visible_windows --name "^mozaika\$" | head -1; }
  box_shown() { [ -n "$(box)" ]; }
  until_true box_shown || fail "no error box appeared"
  box_focused() { focused_on "$(box)"; }
  until_true box_focused || fail "the error box does not have the keyboard"
  xdotool key Return
  until_true ended || fail "the game did not end after OK"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "the game ended with status $status after the error box"
'
echo "install: failures give their message and status 1"
