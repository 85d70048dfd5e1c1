#!/usr/bin/env bash
# Every test the fault table (docs/faults.md) names exists: a GoogleTest case
# "Suite.Name" (or every case of a suite, "Suite.*") in the test sources, or a
# test of CMake's (smoke_xvfb, install_staged, ...) in a CMakeLists.txt.
#   fault_table.sh <repository root>
set -euo pipefail
root=$1
table="$root/docs/faults.md"
missing=0
while read -r name; do
  suite=${name%%.*}
  case=${name#*.}
  case=${case%%/*}
  if [ "$case" = "*" ]; then
    grep -rqE "TEST(_F|_P)?\\($suite, " "$root/tests" || { echo "fault table: no test suite $suite" >&2; missing=1; }
  else
    grep -rqE "TEST(_F|_P)?\\($suite, $case\\)" "$root/tests" || { echo "fault table: no test $name" >&2; missing=1; }
  fi
done < <(grep -o '`[A-Z][A-Za-z0-9]*\.[A-Za-z0-9*]*[^`]*`' "$table" | tr -d '`' | grep -E '^[A-Z][A-Za-z0-9]*\.[A-Z*]' | sort -u)
while read -r name; do
  grep -rqE "add_test\\(NAME $name( |$)|NAME $name\$" "$root" --include=CMakeLists.txt ||
    { echo "fault table: no test $name" >&2; missing=1; }
done < <(grep -oE '`(smoke|install|memcheck|fault)_[a-z_]+`' "$table" | tr -d '`' | sort -u)
[ "$missing" -eq 0 ] && echo "fault table: every test it names exists"
exit "$missing"
