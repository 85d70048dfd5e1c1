#!/usr/bin/env bash
# The game given anything on its command line starts all the same: Qt's own
# options (-platform offscreen) go to Qt, a photo goes to «Мои картинки» (a
# stand-in beside the game records what it was given), and what is neither
# is named on stderr as ignored.
#   command_line.sh <mozaika binary> <repository root>
set -euo pipefail
binary=$1
root=$2
work=$(mktemp -d)
game=
trap '[ -n "$game" ] && kill "$game" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "command line: $*" >&2; [ -f "$work/stderr" ] && sed 's/^/  /' "$work/stderr" >&2; exit 1; }
# Bounded: a condition, tried for at most ten seconds.
until_true() { for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done; return 1; }

mkdir -p "$work/bin" "$work/run"
chmod 700 "$work/run"
cp "$binary" "$work/bin/mozaika"
cat >"$work/bin/mozaika-pictures-gui" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >"$work/given.part" && mv "$work/given.part" "$work/given"
SCRIPT
chmod +x "$work/bin/mozaika-pictures-gui"
cp -r "$root/Images" "$work/library"
printf 'not really a photo' >"$work/кот.jpg"

unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/run"
cd "$work"
# The library named as the folder it was started in names it: relative.
"$work/bin/mozaika" -platform offscreen --library library кот.jpg '/?' --bogus 2>"$work/stderr" &
game=$!
given() { [ -f "$work/given" ]; }
until_true given || fail "the photo did not reach «Мои картинки»"
expected=$(printf '%s\n' --library "$work/library" "$work/кот.jpg")
[ "$(cat "$work/given")" = "$expected" ] || fail "«Мои картинки» was given: $(cat "$work/given")"
said() { grep -q "ignored: /?" "$work/stderr" && grep -q "ignored: --bogus" "$work/stderr"; }
until_true said || fail "what was ignored is not named on stderr"
kill -0 "$game" 2>/dev/null || fail "the game did not start"
echo "command line: Qt's options to Qt, the photo to «Мои картинки», the rest named and ignored; the game plays"
