#!/bin/sh
# Builds the Linux-side tests of photonym.exe and runs them; wine starts the
# tool. The wine prefix and its settings come from the environment. What
# follows the programs' list (PROGRAM,...) goes to the tests (a filter).
#   run.sh SOURCE_DIR WORK_DIR PHOTONYM_EXE WINE VERSION CONSOLE_PROBE_EXE UNDO_EXE ZIP PROGRAMS [TEST_ARGS...]
set -eu
source=$1 work=$2 exe=$3 wine=$4 version=$5 probe=$6 undo=$7 zip=$8 programs=$9
shift 9
cmake -S "$source/tests/windows" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=c++ -DPHOTONYM_SOURCE="$source" -DPHOTONYM_EXE="$exe" \
      -DPHOTONYM_LAUNCHER="$wine" -DPHOTONYM_VERSION="$version" \
      -DPHOTONYM_CONSOLE_PROBE="$probe" -DPHOTONYM_UNDO_EXE="$undo" \
      -DPHOTONYM_ZIP="$zip" -DPHOTONYM_PROGRAMS="$programs" > /dev/null
cmake --build "$work" > /dev/null
exec "$work/windows_tool_tests" "$@"
