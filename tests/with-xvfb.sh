#!/usr/bin/env bash
# Runs a command on a fresh Xvfb server of its own, 1024 x 768 (or the
# MOZAIKA_SCREEN given, as 1366x768): the server picks a free display itself
# (-displayfd), so tests running side by side never share one. The server
# ends with the command.
#   with-xvfb.sh <command> [arguments...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "with-xvfb: Xvfb is missing (scripts/deps test installs it)" >&2; exit 1; }
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${MOZAIKA_SCREEN:-1024x768}x24" -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT
display=$(timeout 20 head -n 1 "$fifo" || true)
[ -n "$display" ] || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
status=0
"$@" || status=$?
exit "$status"
