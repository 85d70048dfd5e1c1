#!/usr/bin/env bash
# A real screen reader hears play: Debian's Orca, on a private session bus
# with its speech going to its debug log, follows the game played by keys in
# a rotation mode, and the words it actually speaks are checked: the menu's
# picture, the deal with the picture's name, a move of the cursor, a pick, a
# put-down, a turn and a swap.
#   orca_smoke.sh <mozaika binary> <repository root>
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  binary=$2
  work=$3
  here=$4
  test_name=smoke_orca
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
  fail() { echo "$test_name: $*" >&2; tail -n 20 "$work/spoken" >&2 2>/dev/null || true; exit 1; }
  until_true() { for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done; return 1; }
  log=$work/orca.debug
  # What Orca said, one line each, in order.
  spoken_so_far() { sed -n "s/.* - SPEECH OUTPUT: '\(.*\)' *{.*/\1/p" "$log" > "$work/spoken" 2>/dev/null || true; }
  # Orca says this, after what it said before the last key.
  says() {
    spoken_so_far
    tail -n +"$((heard_before + 1))" "$work/spoken" | grep -qF -- "$1"
  }
  key() {
    spoken_so_far
    heard_before=$(wc -l <"$work/spoken")
    xdotool key "$@"
  }
  heard_before=0
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  /usr/bin/python3 "$here/orca_to_log.py" "$log" >"$work/orca.out" 2>&1 &
  pids+=($!)
  until_true grep -qs "SPEECH OUTPUT: 'Screen reader on.'" "$log" || fail "Orca did not start: $(tail -n 5 "$work/orca.out")"
  cd "$work"
  "$binary" 2>"$work/game.err" &
  pids+=($!)
  until_true says "Выход push button" || fail "Orca did not hear the menu's «Выход»"
  key Tab Tab Tab Tab
  until_true says "Мозаика с поворотами 2×2 push button" || fail "Orca did not hear the rotation 2x2's picture"
  key Return
  until_true says "Мозаика с поворотами 2×2." || fail "Orca did not hear the rotation 2x2's panel"
  key Tab
  until_true says "Выберите картинку combo box" || fail "Orca did not hear the picture list"
  key Down
  until_true says "Разложена картинка «Котёнок»." || fail "Orca did not hear the deal"
  key Right
  until_true says "Фрагменты, ряд 1, столбец 1: фрагмент, повёрнут на" || fail "Orca did not hear the cursor's first place"
  key Return
  until_true says "Взят фрагмент." || fail "Orca did not hear the pick"
  key Left
  until_true says "Поле сборки, ряд 1, столбец 2: пусто." || fail "Orca did not hear the cursor's move"
  key Return
  until_true says "Фрагмент положен. Здесь фрагмент, повёрнут на" || fail "Orca did not hear the put-down"
  key r
  until_true says "Повёрнут. Здесь фрагмент" || fail "Orca did not hear the turn"
  key r
  until_true says "Повёрнут. Здесь фрагмент" || fail "Orca did not hear a second turn in a row"
  key Return Right Right
  until_true says "Фрагменты, ряд 1, столбец 2: фрагмент" || fail "Orca did not hear the cursor reach a piece"
  key Return
  until_true says "Фрагменты поменялись местами. Здесь фрагмент" || fail "Orca did not hear the swap"
  spoken_so_far
  echo "smoke_orca: Orca spoke the menu, the deal, the cursor, a pick, a put-down, two turns and a swap:"
  grep -E "Разложена|Взят|положен|Повёрнут|поменялись" "$work/spoken" | sed 's/^/  /'
  exit 0
fi

binary=$(readlink -f "$1")
root=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
mozaika_require_tools smoke_orca "scripts/deps test" orca dbus-run-session Xvfb xdotool
mozaika_work_folder
cp -r "$root/Images" "$work/"
mozaika_runtime_folder "$work"
# Orca keeps its settings in a home of the test's own.
export HOME=$work/home
mkdir -p "$HOME"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
timeout 150 dbus-run-session -- "$here/../with-xvfb.sh" "$0" --inside "$binary" "$work" "$here"
