#!/usr/bin/env bash
# A later start of the game on Wayland, from a launcher that hands it the
# token of the player's click (XDG_ACTIVATION_TOKEN), brings the running
# game's window in front of another program's: under sway's headless
# compositor, which activates a window only for a token it gave out.
#   wayland_launch.sh <mozaika> <wayland_token> <as_player> <repository root>
set -euo pipefail
binary=$(readlink -f "$1")
tool=$(readlink -f "$2")
as_player=$(readlink -f "$3")
root=$(readlink -f "$4")
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools wayland_launch "scripts/deps test" sway swaymsg

mozaika_work_folder
fail() {
  echo "wayland_launch: $*" >&2
  for log in sway.log game.out window.out window.err later.out; do
    [ -s "$work/$log" ] && { echo "--- $log" >&2; tail -20 "$work/$log" >&2; }
  done
  exit 1
}
cp -r "$root/Images" "$work/"
mozaika_runtime_folder "$work"
unset DISPLAY DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN

# sway refuses to run as root: there it runs as a player without privileges,
# in a run-time folder of its own (the game, as root, still reaches it).
compositor="$work/compositor"
mkdir -m 700 "$compositor"
printf 'xwayland disable\nfocus_on_window_activation focus\n' >"$compositor/sway.conf"
as=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$work"
  chown -R 65534:65534 "$compositor"
  as=("$as_player")
fi
(XDG_RUNTIME_DIR="$compositor" HOME="$compositor" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  exec "${as[@]}" "$(command -v sway)" -c "$compositor/sway.conf") >"$work/sway.log" 2>&1 &
pids+=($!)
socket=
for _ in $(seq 100); do
  socket=$(find "$compositor" -maxdepth 1 -type s -name 'wayland-*' | head -1)
  ipc=$(find "$compositor" -maxdepth 1 -type s -name 'sway-ipc.*' | head -1)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  sleep 0.1
done
[ -n "$socket" ] && [ -n "$ipc" ] || fail "sway did not start"
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland

focused() { swaymsg -s "$ipc" -r -t get_tree | "$tool" focused; }
# Waits up to half a minute for the window of `app_id` to be the focused one.
comes_in_front() {
  for _ in $(seq 300); do
    [ "$(focused)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

(cd "$work" && exec "$binary") >"$work/game.out" 2>&1 &
pids+=($!)
comes_in_front org.mozaika.Mozaika || fail "the game did not come up (focused: $(focused))"

# The player goes to another workspace, where another program's window takes
# the focus (sway gives none to a window opened beside a full-screen one); its
# token stands for the launcher's.
swaymsg -s "$ipc" workspace 2 >/dev/null || fail "sway did not change workspaces"
"$tool" window >"$work/window.out" 2>"$work/window.err" &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/window.out" ] && break; sleep 0.1; done
token=$(head -1 "$work/window.out")
[ -n "$token" ] && [ "$token" != "no token" ] || fail "no activation token from sway"
comes_in_front wayland_token || fail "the other window did not take the focus (focused: $(focused))"

# The later start hands its token over and ends; the game comes forward.
(cd "$work" && XDG_ACTIVATION_TOKEN=$token timeout 60 "$binary") >"$work/later.out" 2>&1 || fail "the later start failed"
comes_in_front org.mozaika.Mozaika || fail "a later start with the launcher's token left the game behind (focused: $(focused))"
