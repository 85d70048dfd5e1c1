#!/usr/bin/env bash
# The benchmarks' probe finds the first opaque window of both baseline windows,
# of the start-up floor and of the game, each on an X server of its own, as
# scripts/bench measures them, and the bench of «Мои картинки» measures a
# small library through to its end; the figures they print are not judged.
#   probe_smoke.sh <probe> <bare_window> <button_window> <mozaika> <repository root> <pictures_window_bench>
#                  <floor_window>
set -euo pipefail
probe=$(readlink -f "$1")
root=$(readlink -f "$5")
source "$root/scripts/lib.sh"
mozaika_require_tools probe_smoke "scripts/deps test" Xvfb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/Images" "$work/"
mozaika_runtime_folder "$work"
unset QT_QPA_PLATFORM
for program in "$2" "$3" "$4" "$7"; do
  program=$(readlink -f "$program")
  said=$(timeout 120 "$root/tests/with-xvfb.sh" "$probe" startup "$work" "$program" 2>&1) ||
    { echo "probe_smoke: $said" >&2; exit 1; }
  grep -q '^startup_ms ' <<<"$said" || { echo "probe_smoke: $(basename "$program"): $said" >&2; exit 1; }
done
said=$(timeout 120 "$root/tests/with-xvfb.sh" "$(readlink -f "$6")" "$work" 20 2>&1) ||
  { echo "probe_smoke: pictures_window_bench: $said" >&2; exit 1; }
grep -q '^busy_while_scrolling_through_a_change_ms ' <<<"$said" ||
  { echo "probe_smoke: pictures_window_bench: $said" >&2; exit 1; }
echo "probe_smoke: the probe saw both baselines, the floor and the game appear; «Мои картинки» was measured"
