#!/usr/bin/env bash
# Builds a project that adds photonym with add_subdirectory and links
# photonym::exif, runs its program, and checks that photonym brought no
# tests, install rules or package configuration along, and that the
# reader's private header is out of the consumer's reach.
#   check.sh SOURCE_DIR CXX
set -euo pipefail
source=$(realpath "$1") cxx=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake -S "$source/tests/subproject" -B "$scratch/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DPHOTONYM_SOURCE="$source" > /dev/null
cmake --build "$scratch/build" > /dev/null
"$scratch/build/consumer"
[ -x "$scratch/build/photonym/photonym" ] || { echo "the tool was not built" >&2; exit 1; }
[ -x "$scratch/build/photonym/photonym-undo" ] || { echo "photonym-undo was not built" >&2; exit 1; }
[ -x "$scratch/build/photonym/photonym-sidecars" ] || { echo "photonym-sidecars was not built" >&2; exit 1; }

if cmake --build "$scratch/build" --target peeks_inside > "$scratch/peek.log" 2>&1; then
  echo "a consumer of photonym::exif can include the reader's private byte_reader.h" >&2
  exit 1
elif ! grep byte_reader.h "$scratch/peek.log" > /dev/null; then
  cat "$scratch/peek.log" >&2
  exit 1
fi

tests=$(ctest --test-dir "$scratch/build" -N | sed -n 's/^Total Tests: //p')
[ "$tests" = 0 ] || { echo "photonym defined $tests tests in the project that took it in" >&2; exit 1; }
cmake --install "$scratch/build" --prefix "$scratch/prefix" > /dev/null
if [ -e "$scratch/prefix" ]; then
  echo "photonym installs files in the project that took it in:" >&2
  find "$scratch/prefix" -type f >&2
  exit 1
fi
if [ -e "$scratch/build/CPackConfig.cmake" ]; then
  echo "photonym configured CPack in the project that took it in" >&2
  exit 1
fi
echo "built with add_subdirectory: the library and the tool, and no tests, install rules or packages"
