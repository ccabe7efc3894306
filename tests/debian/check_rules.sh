#!/usr/bin/env bash
# debian/rules under the build options, profiles and architectures that a
# Debian build is started with: the commands that make would run for the
# configure and test steps (make -n, with dpkg's own makefiles and
# dpkg-architecture, as dpkg-buildpackage sets them up) show whether the
# tests are built and run, with how many jobs, and that the reasons of the
# skipped tests are printed after the tests have run.
#   check_rules.sh SOURCE_DIR
set -euo pipefail
source=$(realpath "$1")
readonly skipped=77 name=debian_rules

# Skipped, with its reason kept for the report of skips, where dpkg-dev is
# not installed.
if ! command -v dpkg-architecture > /dev/null || [ ! -e /usr/share/dpkg/buildopts.mk ] ||
   ! command -v make > /dev/null; then
  reason="$name: dpkg-dev is not installed (Debian: apt-get install dpkg-dev)"
  echo "$reason"
  if [ -n "${PHOTONYM_SKIPPED_DIR:-}" ]; then
    mkdir -p "$PHOTONYM_SKIPPED_DIR"
    echo "$reason" > "$PHOTONYM_SKIPPED_DIR/$name"
  fi
  exit $skipped
fi
[ -z "${PHOTONYM_SKIPPED_DIR:-}" ] || rm -f "$PHOTONYM_SKIPPED_DIR/$name"

# The commands of the configure and test steps, in a clean environment (this
# test also runs inside a package build, whose options are not the case's)
# with DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES as given, for the host
# architecture HOST (empty: this machine's).
rules_commands() {
  local host=$1 options=$2 profiles=$3
  env -i PATH="$PATH" DEB_BUILD_OPTIONS="$options" DEB_BUILD_PROFILES="$profiles" \
    dpkg-architecture ${host:+--host-arch "$host"} --command \
    make --no-print-directory -n -C "$source" -f debian/rules override_dh_auto_configure override_dh_auto_test \
    2> /dev/null
}

failures=0
fail() {
  echo "$case_name: $*" >&2
  failures=$((failures + 1))
}

# One case: TESTS is ON or OFF, and JOBS the number of tests at once where
# they run.
check_case() {
  local host=$2 options=$3 profiles=$4 tests=$5 jobs=$6
  case_name=$1
  local commands suite report
  commands=$(rules_commands "$host" "$options" "$profiles") || { fail "make -n failed"; return; }
  grep -e "-DPHOTONYM_BUILD_TESTS=$tests\b" <<< "$commands" > /dev/null ||
    fail "the tests are not configured $tests: $commands"
  # The line numbers of the run of the tests and of the report of skips.
  suite=$(awk '/^ctest / && !/-L skipped-report/ { print NR; exit }' <<< "$commands")
  report=$(awk '/^ctest .*-L skipped-report/ { print NR; exit }' <<< "$commands")
  if [ "$tests" = OFF ]; then
    [ -z "$suite$report" ] || fail "tests are run: $commands"
    return
  fi
  [ -n "$suite" ] || { fail "the tests are not run: $commands"; return; }
  awk -v line="$suite" 'NR == line' <<< "$commands" | grep -e " -j$jobs " > /dev/null ||
    fail "the tests do not run $jobs at once: $commands"
  [ -n "$report" ] && [ "$report" -gt "$suite" ] ||
    fail "the reasons of the skipped tests are not printed after the tests: $commands"
}

#          case                         host   DEB_BUILD_OPTIONS     DEB_BUILD_PROFILES  tests jobs
check_case "no option"                  ""     ""                    ""                  ON    1
check_case "parallel=3"                 ""     "parallel=3"          ""                  ON    3
check_case "parallel=3 among others"    ""     "terse parallel=3"    ""                  ON    3
check_case "nocheck"                    ""     "nocheck parallel=3"  ""                  OFF   -
check_case "the nocheck profile"        ""     "parallel=3"          "nocheck"           OFF   -
check_case "a cross build"              s390x  "parallel=3"          "cross"             OFF   -
check_case "a cross build, no profile"  s390x  ""                    ""                  OFF   -

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "debian/rules builds and runs the tests as each case asks"
