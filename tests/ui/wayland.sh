#!/usr/bin/env bash
# The game on a Wayland-only desktop: weston's headless compositor, no X
# server. The real program starts, runs and prints nothing; then a whole game
# is played on the Wayland platform (wayland_check), again printing nothing.
#   wayland.sh <mozaika binary> <wayland_check binary> <repository root>
set -euo pipefail
binary=$(readlink -f "$1")
check=$(readlink -f "$2")
root=$(readlink -f "$3")
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools wayland "scripts/deps test" weston inotifywait

mozaika_work_folder
fail() { echo "wayland: $*" >&2; exit 1; }
cp -r "$root/Images" "$work/"
mozaika_runtime_folder "$work"
unset DISPLAY QT_QPA_PLATFORM
export WAYLAND_DISPLAY=wayland-mozaika-test XDG_SESSION_TYPE=wayland

screen=${MOZAIKA_SCREEN:-1024x768}
weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 --width="${screen%x*}" --height="${screen#*x}" \
  >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$work/weston.log" >&2; fail "weston did not start"; }

# The real program, until its menu has appeared: its timer then reads the
# separator line.
inotifywait -t 30 -e open "$work/Images/lines1.bmp" >/dev/null 2>"$work/watch.err" &
watcher=$!
pids+=($watcher)
for _ in $(seq 100); do grep -q "Watches established" "$work/watch.err" && break; sleep 0.1; done
(cd "$work" && exec "$binary") >"$work/game.out" 2>&1 &
game=$!
pids+=($game)
wait "$watcher" || { cat "$work/game.out" >&2; fail "the game's menu did not appear"; }
kill -0 "$game" 2>/dev/null || { cat "$work/game.out" >&2; fail "the game did not keep running"; }
kill "$game"
wait "$game" 2>/dev/null || true
[ -s "$work/game.out" ] && { cat "$work/game.out" >&2; fail "the game printed something"; }

# Under the sanitizers: Mesa's EGL driver, which Qt's Wayland platform
# starts, is unloaded before the leak report, so only a full stack names the
# system library whose leak is suppressed (tests/lsan.supp).
if [ -n "${ASAN_OPTIONS:-}" ]; then
  ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" timeout 120 "$check" "$work"
else
  timeout 120 "$check" "$work"
fi
