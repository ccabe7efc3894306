#!/bin/sh
# Prints the line and branch coverage of the libraries and the programs that
# the tests of a coverage build reached: merges the profiles that every instrumented
# program of the run wrote, then reports them per source file, so that a
# reader sees which lines and branches no test reaches.
#   coverage_report.sh BUILD_DIR SOURCE_DIR PROFILE_DIR
set -eu
build=$1 source=$2 profiles=$3
set -- "$profiles"/*.profraw
[ -e "$1" ] || { echo "no profiles in $profiles: run the tests of this build first" >&2; exit 1; }
llvm-profdata merge -sparse "$@" -o "$build/coverage.profdata"
# The programs that ran: the first is named as such, the others as objects.
objects=""
for program in "$build"/photonym "$build"/photonym-undo "$build"/photonym-sidecars "$build"/photonym*_read_ahead_* \
  "$build"/*_tests \
  "$build"/*_tests_*; do
  [ -x "$program" ] || continue
  if [ -z "$objects" ]; then objects=$program; else objects="$objects -object=$program"; fi
done
# shellcheck disable=SC2086 # one word per program
llvm-cov report $objects -instr-profile="$build/coverage.profdata" -show-branch-summary \
  "$source/exif" "$source/platform" "$source/record" "$source/readahead" "$source/shell" "$source/steps" \
  "$source/renamer" "$source/undo"
echo "Line by line: llvm-cov show $objects -instr-profile=$build/coverage.profdata -show-branches=count <source file>"
