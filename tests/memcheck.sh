#!/usr/bin/env bash
# Runs picture files through both decoders under valgrind's memcheck and fails
# on any error in the process (an uninitialised pixel, a read out of bounds).
#   memcheck.sh <make_seeds> <picture_replay> [more files or folders...]
# The fuzzers' seeds are always included.
set -euo pipefail
make_seeds=$1
replay=$2
shift 2
command -v valgrind >/dev/null || { echo "memcheck: valgrind is missing (scripts/deps test installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_seeds" "$work/seeds"
exec timeout 1200 valgrind --quiet --error-exitcode=1 --leak-check=no --track-origins=yes \
  "$replay" "$work/seeds/picture" "$@"
