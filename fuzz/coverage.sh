#!/usr/bin/env bash
# Line and branch coverage of exif/ reached by fuzz corpora: builds the fuzz
# targets with clang's source-based coverage, runs each named target once
# over its folders of inputs, and prints llvm-cov's report for the reader's
# sources.
#   fuzz/coverage.sh TARGET=DIR[:DIR...] ...
# such as parse_from=build/fuzz/corpus_parse_from:../shared/corpus
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/coverage
llvm_cov=$(command -v llvm-cov-14 || command -v llvm-cov)
llvm_profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
[ $# -gt 0 ] || { echo "usage: fuzz/coverage.sh TARGET=DIR[:DIR...] ..." >&2; exit 2; }

# The fuzz preset, in a folder of its own, with the coverage added to the
# flags of a debug build.
(cd "$top" && cmake --preset fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug \
   -DCMAKE_CXX_FLAGS_DEBUG="-g -fprofile-instr-generate -fcoverage-mapping" > /dev/null)
cmake --build "$build" > /dev/null
rm -f "$build"/*.profraw
objects=()
for pair in "$@"; do
  target=${pair%%=*}
  IFS=: read -r -a dirs <<< "${pair#*=}"
  LLVM_PROFILE_FILE="$build/$target.profraw" "$build/fuzz_$target" -runs=0 "${dirs[@]}" \
    > "$build/$target.coverage.log" 2>&1
  objects+=(-object "$build/fuzz_$target")
done
"$llvm_profdata" merge -sparse "$build"/*.profraw -o "$build/fuzz.profdata"
"$llvm_cov" report "${objects[@]}" -instr-profile="$build/fuzz.profdata" \
  -show-branch-summary "$top/exif/exif.cpp" "$top/exif/byte_reader.h"
"$llvm_cov" show "${objects[@]}" -instr-profile="$build/fuzz.profdata" \
  -show-branches=count -show-line-counts-or-regions "$top/exif/exif.cpp" "$top/exif/byte_reader.h" \
  > "$build/exif-coverage.txt"
echo "annotated sources: $build/exif-coverage.txt"
