#!/usr/bin/env bash
# «Мои картинки» and its «Новые картинки» fit the screen at 150 % and 200 %
# display scaling on 1024 x 768 and 1366 x 768 screens, under a window manager:
# each window lies wholly on the screen, so every button is in view.
#   pictures_sizes.sh <mozaika-pictures-gui binary> <repository root> [screenshot folder]
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  gui=$2
  work=$3
  shots=$4
  test_name=pictures_sizes
  source "$(dirname "$0")/../xsession.sh"
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  until_true xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "openbox did not start"
  # The window with its frame and title, as the window manager placed it,
  # inside the screen.
  on_screen() {
    local id info x y w h left right top bottom
    id=$(named "$1")
    info=$(xwininfo -id "$id" 2>/dev/null) || return 1
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    # The frame's sides as openbox gives them: left, right, top, bottom.
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,) || return 1
    [ -n "$bottom" ] || return 1
    [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le "$screen_width" ] &&
      [ $((y + h + bottom)) -le "$screen_height" ]
  }
  # A window mapped while openbox is still starting can be lost: started
  # again until it is on the screen.
  for _ in 1 2 3; do
    env "$5" "$gui" "$work/photos/Фото.bmp" "$work/photos/Второе фото.bmp" 2>"$work/gui.err" &
    pids+=($!)
    wait_steps=50 until_true shows "Новые картинки" && break
    kill "${pids[-1]}" 2>/dev/null || true
    wait "${pids[-1]}" 2>/dev/null || true
  done
  shows "Новые картинки" || fail "the adding dialog did not appear ($screen, $5): $(cat "$work/gui.err")"
  until_true on_screen "Новые картинки" || fail "the adding dialog is larger than the screen ($screen, $5)"
  until_true on_screen "Мои картинки" || fail "the window is larger than the screen ($screen, $5)"
  if [ -n "$shots" ]; then
    "$MOZAIKA_TEST_TOOLS/screen_probe" save "$shots/pictures-$screen-${5#*=}.png" || true
  fi
  exit 0
fi

gui=$(readlink -f "$1")
root=$(readlink -f "$2")
shots=${3:+$(readlink -f "$3")}
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools pictures_sizes "scripts/deps test" Xvfb xdotool xwininfo xprop openbox
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the programs that is not installed, with its library beside them.
mkdir -p "$work/home" "$work/copy" "$work/photos"
cp "$gui" "$(dirname "$gui")/mozaika" "$work/copy/"
cp -r "$root/Images" "$work/copy/"
gui="$work/copy/$(basename "$gui")"
cp "$root/Images/Diruriz/2x2/Кошка Челси.bmp" "$work/photos/Фото.bmp"
cp "$root/Images/Diruriz/3x3/Астронавт.bmp" "$work/photos/Второе фото.bmp"
mozaika_runtime_folder "$work"
unset QT_QPA_PLATFORM XDG_DATA_HOME QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
for screen in 1024x768 1366x768; do
  for asked in QT_SCALE_FACTOR=1 QT_SCALE_FACTOR=1.5 QT_SCALE_FACTOR=2; do
    HOME="$work/home" MOZAIKA_SCREEN="$screen" "$(dirname "$0")/../with-xvfb.sh" "$0" --inside "$gui" "$work" \
      "$shots" "$asked"
  done
done
echo "pictures_sizes: the window and its dialog fit 1024 x 768 and 1366 x 768 at 100, 150 and 200 %"
