#!/usr/bin/env bash
# The warning flags that the build gives each kind of compiler: GCC's and
# clang's own to them, MSVC's to a compiler with MSVC's command line
# (clang-cl, which takes -Wall for -Weverything). Each is configured in a
# scratch folder, and the reader's compile command is read from
# compile_commands.json.
#   check.sh SOURCE_DIR
set -euo pipefail
source=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
readonly skipped=77

# The command that compiles exif/exif.cpp in the build configured with ARGS.
reader_command() {
  local build=$1
  shift
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPHOTONYM_BUILD_TESTS=OFF \
        -DPHOTONYM_BUILD_BENCH=OFF "$@" > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
  cmake -DJSON="$build/compile_commands.json" -DSOURCE=/exif/exif.cpp -P "$here/compile_command.cmake"
}

# NAME, the configure arguments, the flags the command must hold, those it
# must not: one compiler a row.
check() {
  local name=$1 args=$2 want=$3 refuse=$4 command flag wrong=""
  # shellcheck disable=SC2086 # the arguments are words of their own
  command=$(reader_command "$scratch/$name" $args)
  for flag in $want; do
    [[ " $command " == *" $flag "* ]] || wrong+=" no $flag,"
  done
  for flag in $refuse; do
    [[ " $command " != *" $flag "* ]] || wrong+=" $flag,"
  done
  if [ -n "$wrong" ]; then
    echo "$name:$wrong in: $command" >&2
    return 1
  fi
  echo "$name: $want"
}

# Where a row's compiler is missing, the others still run; the test is then
# reported as skipped, with the reason kept for the report of skips.
missing=()
have() {
  local tool
  for tool in "$@"; do command -v "$tool" > /dev/null || { missing+=("$tool"); return 1; }; done
}

gnu="-Wall -Wextra -Wconversion -Wshadow"
status=0
if have g++; then check g++ "-DCMAKE_CXX_COMPILER=g++" "$gnu -Wduplicated-cond" "/W4" || status=1; fi
if have clang++; then check clang++ "-DCMAKE_CXX_COMPILER=clang++" "$gnu" "-Wduplicated-cond /W4" || status=1; fi
clang_cl=$(compgen -c clang-cl | sort -V | tail -n 1)
if have "${clang_cl:-clang-cl}" lld-link llvm-lib; then
  check clang-cl "-DCMAKE_TOOLCHAIN_FILE=$here/clang-cl.cmake -DPHOTONYM_CLANG_CL=$(command -v "$clang_cl")
                  -DPHOTONYM_LLD_LINK=$(command -v lld-link) -DPHOTONYM_LLVM_LIB=$(command -v llvm-lib)" \
        "/W4 /permissive-" "$gnu" || status=1
fi
if [ $status = 0 ] && [ ${#missing[@]} -gt 0 ]; then
  reason="warnings_per_compiler: ${missing[*]} not installed (Debian: apt-get install g++ clang lld llvm)"
  echo "$reason"
  if [ -n "${PHOTONYM_SKIPPED_DIR:-}" ]; then
    mkdir -p "$PHOTONYM_SKIPPED_DIR"
    echo "$reason" > "$PHOTONYM_SKIPPED_DIR/warnings_per_compiler"
  fi
  exit $skipped
fi
[ -z "${PHOTONYM_SKIPPED_DIR:-}" ] || rm -f "$PHOTONYM_SKIPPED_DIR/warnings_per_compiler"
exit $status
