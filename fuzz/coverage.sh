#!/usr/bin/env bash
# Line and branch coverage of exif/ reached by fuzz corpora: builds the fuzz
# targets with clang's source-based coverage, runs each once over its corpus
# folder, and prints llvm-cov's report for the reader's sources.
#   fuzz/coverage.sh PARSE_FROM_DIRS PARSE_SEGMENT_DIRS STRUCTURED_DIRS
# Each argument is a colon-separated list of folders of inputs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/coverage
llvm_cov=$(command -v llvm-cov-14 || command -v llvm-cov)
llvm_profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)

# The fuzz preset, in a folder of its own, with the coverage added to the
# flags of a debug build.
(cd "$top" && cmake --preset fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug \
   -DCMAKE_CXX_FLAGS_DEBUG="-g -fprofile-instr-generate -fcoverage-mapping" > /dev/null)
cmake --build "$build" > /dev/null
rm -f "$build"/*.profraw
targets=(parse_from parse_segment structured)
lists=("$1" "$2" "$3")
for k in 0 1 2; do
  IFS=: read -r -a dirs <<< "${lists[$k]}"
  LLVM_PROFILE_FILE="$build/${targets[$k]}.profraw" "$build/fuzz_${targets[$k]}" -runs=0 "${dirs[@]}" \
    > "$build/${targets[$k]}.coverage.log" 2>&1
done
"$llvm_profdata" merge -sparse "$build"/*.profraw -o "$build/fuzz.profdata"
objects=()
for t in "${targets[@]:1}"; do objects+=(-object "$build/fuzz_$t"); done
"$llvm_cov" report "$build/fuzz_parse_from" "${objects[@]}" -instr-profile="$build/fuzz.profdata" \
  -show-branch-summary "$top/exif/exif.cpp" "$top/exif/byte_reader.h"
"$llvm_cov" show "$build/fuzz_parse_from" "${objects[@]}" -instr-profile="$build/fuzz.profdata" \
  -show-branches=count -show-line-counts-or-regions "$top/exif/exif.cpp" "$top/exif/byte_reader.h" \
  > "$build/exif-coverage.txt"
echo "annotated sources: $build/exif-coverage.txt"
