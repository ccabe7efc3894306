#!/usr/bin/env bash
# The installed project, in three steps that ctest runs as tests of their own:
#   trees       installs two layouts into WORK_DIR: the default one at a
#               scratch prefix (lib/), and Debian's /usr with its multiarch
#               library directory (lib/x86_64-linux-gnu), installed into a
#               DESTDIR from a build configured for /usr; and checks the files
#   cmake       builds and runs a tiny consumer against each tree with
#               find_package(photonym)
#   pkg-config  the same with pkg-config (pkgconf)
#   readme      the README's own install and removal commands, as a user and
#               as root, in a copy of the source (needs root)
# (The Debian packages are made from debian/ by dpkg-buildpackage, and
# their own tests, debian/tests, run the installed packages.)
# A step whose tools are not installed exits with status 77, which ctest
# reports as skipped. The consumers and the /usr build are compiled with
# CXXFLAGS and linked with LDFLAGS, the flags of the build under test.
#   check_install.sh STEP WORK_DIR BUILD_DIR SOURCE_DIR CXX VERSION [CXXFLAGS [LDFLAGS]]
set -euo pipefail
# grep without -q below: it reads its whole input, so that the writer never
# dies of SIGPIPE, which pipefail would count as a failure.
step=$1 work=$2 build=$(realpath "$3") source=$(realpath "$4") cxx=$5 version=$6 cxxflags=${7:-} ldflags=${8:-}
readonly skipped=77

# The library directory of the /usr build, relative to /usr.
usr_libdir() { sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$work/usr-build/CMakeCache.txt"; }

# A step that this machine cannot run is skipped, and keeps its reason for the
# report of skips (PHOTONYM_SKIPPED_DIR).
skip_because() {
  echo "$1"
  if [ -n "${PHOTONYM_SKIPPED_DIR:-}" ]; then
    mkdir -p "$PHOTONYM_SKIPPED_DIR"
    echo "$1" > "$PHOTONYM_SKIPPED_DIR/install_$step"
  fi
  exit $skipped
}
skip_without() {
  local tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null ||
      skip_because "install_$step: $tool is not installed (Debian: apt-get install ${tool/pkg-config/pkgconf})"
  done
  [ -z "${PHOTONYM_SKIPPED_DIR:-}" ] || rm -f "$PHOTONYM_SKIPPED_DIR/install_$step"
}

install_trees() {
  rm -rf "$work"
  mkdir -p "$work"
  # 1. The default layout, at a scratch prefix.
  # As a component, so that the build's own install_manifest.txt, by which a
  # user removes what they installed, stays theirs.
  cmake --install "$build" --prefix "$work/prefix" --component Unspecified > /dev/null
  local f
  for f in bin/photonym bin/photonym-undo bin/photonym-sidecars share/man/man1/photonym.1 \
           share/man/man1/photonym-undo.1 share/man/man1/photonym-sidecars.1 \
           include/photonym/exif.h lib/libphotonym-exif.a lib/cmake/photonym/photonymConfig.cmake \
           lib/pkgconfig/photonym.pc share/photonym/uninstall.cmake share/photonym/install_manifest.txt; do
    [ -e "$work/prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
  done
  # The reader's public header alone: its private ones are no consumer's.
  local beside
  beside=$(find "$work/prefix/include/photonym" -mindepth 1 -not -name exif.h)
  [ -z "$beside" ] || { echo "installed beside exif.h: $beside" >&2; exit 1; }
  local program
  for program in photonym photonym-undo photonym-sidecars; do
    "$work/prefix/bin/$program" -h | grep "This is $program version: $version" > /dev/null
    grep "photonym $version" "$work/prefix/share/man/man1/$program.1" > /dev/null
  done

  # 2. Debian's layout: a build for /usr, installed into a DESTDIR.
  cmake -S "$source" -B "$work/usr-build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_INSTALL_PREFIX=/usr -DPHOTONYM_BUILD_TESTS=OFF -DPHOTONYM_BUILD_BENCH=OFF > /dev/null
  cmake --build "$work/usr-build" > /dev/null
  DESTDIR="$work/root" cmake --install "$work/usr-build" > /dev/null
  local libdir multiarch
  libdir=$(usr_libdir)
  multiarch=$(sed -n 's/^CMAKE_LIBRARY_ARCHITECTURE:INTERNAL=//p' "$work/usr-build/CMakeCache.txt")
  if [ -n "$multiarch" ] && [ "$libdir" != "lib/$multiarch" ]; then
    echo "a /usr build should install its library into lib/$multiarch, not $libdir" >&2
    exit 1
  fi
  [ -e "$work/root/usr/$libdir/libphotonym-exif.a" ] || { echo "no library in /usr/$libdir" >&2; exit 1; }
  echo "installed into lib/ and into /usr/$libdir"
}

# Builds and runs the consumer against the tree installed at PREFIX with
# find_package(photonym).
consume_with_cmake() {
  local prefix=$1 name=$2
  cmake -S "$source/tests/install" -B "$work/$name-cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_PREFIX_PATH="$prefix" -DPHOTONYM_VERSION="$version" > /dev/null
  cmake --build "$work/$name-cmake" > /dev/null
  "$work/$name-cmake/consumer"
}

# The same with pkg-config, whose file for the tree at PREFIX lies in PCDIR.
consume_with_pkg_config() {
  local prefix=$1 pcdir=$2 name=$3
  local flags include
  flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs photonym)
  include=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags-only-I photonym)
  include=${include#-I}
  include=${include%% *}
  if [ "$(realpath "$include")" != "$(realpath "$prefix/include/photonym")" ]; then
    echo "pkg-config gives $flags, not the headers under $prefix" >&2
    exit 1
  fi
  # The public header asks for no more than C++17.
  # shellcheck disable=SC2086
  "$cxx" -std=c++17 $cxxflags -o "$work/$name-pc" "$source/tests/install/consumer.cpp" $flags $ldflags
  "$work/$name-pc"
}

# The README's install commands as its reader meets them: one user (the
# unprivileged uid 65534, with a home of its own) and root, in the user's
# clone. The
# README's sections in order: the user's install under ~/.local, then
# root's for everyone under /usr/local, then the user's again (a later
# update); and for everyone first, then the user's. Each ends with the
# README's removal, after which no file and no folder of the project's may
# be left. Runs in a mount namespace of its own, whose /usr/local is an
# empty tmpfs that ends with it, also on failure.
readonly user=65534
readme_commands() {
  # The indented blocks of the Installing section, as "BLOCK<tab>COMMAND".
  awk '/^## /{inside = ($0 == "## Installing")} inside && /^    [^ ]/{if (!open) block++; open = 1;
       sub(/^    /, ""); print block "\t" $0; next} {open = 0}' "$source/README.md"
}
block_with() { readme_commands | awk -F '\t' -v want="$1" -v skip="${2:-}" \
  '!found && $2 ~ want && (skip == "" || $2 !~ skip) {print $1; found = 1}'; }
lines_of() { readme_commands | awk -F '\t' -v block="$1" -v want="${2:-}" '$1 == block && $2 ~ want {print $2}'; }

# Runs one line of the README in the clone: as root where it begins with
# sudo, else as the user; nothing of the test's own environment goes along.
as_reader() {
  local clone=$1 home=$2 line=$3
  if [ "${line#sudo }" != "$line" ]; then
    (cd "$clone" && env -i HOME=/root PATH="$PATH" bash -c "${line#sudo }")
  else
    setpriv --reuid=$user --regid=$user --clear-groups env -i HOME="$home" PATH="$PATH" \
      bash -c "cd \"\$1\" && $line" sh "$clone"
  fi
}
fail() { echo "$*" >&2; exit 1; }
# The lines of a block (those that match WANT, when given), each shown; what
# one prints is shown where it fails.
run_block() {
  local clone=$1 home=$2 block=$3 want=${4:-} line
  while IFS= read -r line; do
    echo "\$ $line"
    as_reader "$clone" "$home" "$line" > "$scratch/said" 2>&1 || { cat "$scratch/said"; fail "failed: $line"; }
  done < <(lines_of "$block" "$want")
}
installed_for_the_user() {
  [ -x "$1/.local/bin/photonym" ] || fail "the user's install is not under $1/.local"
  [ "$(stat -c %u "$1/.local/bin/photonym")" = $user ] || fail "the user's install is not the user's"
}
installed_for_everyone() {
  [ -x /usr/local/bin/photonym ] || fail "the install for everyone is not under /usr/local"
  local stray
  stray=$(find "$1" -user 0 -print -quit)
  [ -z "$stray" ] || fail "the install for everyone left root's $stray in the user's home"
}
# What is left of the project: files that were not there before, and
# folders named photonym, under each prefix.
nothing_left() {
  local home=$1 left
  left=$(
    find "$home/.local" -not -type d
    find /usr/local -not -type d | grep -vxFf "$scratch/before" || true
    find "$home/.local" /usr/local -name '*photonym*'
  )
  [ -z "$left" ] || fail "the removal left:
$(sort -u <<< "$left")"
}

readme_scenario() {
  local order=$PHOTONYM_README_ORDER mine everyone removal
  local clone="$scratch/$order/clone" home="$scratch/$order/home"
  mkdir -p "$clone" "$home"
  tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$clone" -xf -
  chown -R $user:$user "$scratch/$order"
  # The reader's build, with the tests and benchmarks off, which the
  # README's configure keeps: its commands build the library and programs.
  as_reader "$clone" "$home" "cmake -S . -B build/default -G Ninja -DPHOTONYM_BUILD_TESTS=OFF -DPHOTONYM_BUILD_BENCH=OFF" \
    > /dev/null
  mine=$(block_with 'cmake --install' '^sudo ')
  everyone=$(block_with '^sudo cmake --install')
  removal=$(readme_commands | tail -n 1 | cut -f 1)
  if [ -z "$mine" ] || [ -z "$everyone" ]; then fail "no install for one user and for everyone in the README"; fi
  case $order in
    in-order)
      run_block "$clone" "$home" "$mine"
      installed_for_the_user "$home"
      run_block "$clone" "$home" "$everyone"
      installed_for_everyone "$home"
      run_block "$clone" "$home" "$mine" 'cmake --install'
      installed_for_the_user "$home"
      ;;
    everyone-first)
      run_block "$clone" "$home" "$everyone"
      installed_for_everyone "$home"
      run_block "$clone" "$home" "$mine"
      installed_for_the_user "$home"
      ;;
  esac
  run_block "$clone" "$home" "$removal"
  nothing_left "$home"
  echo "$order: installed for one user and for everyone, and removed"
}

readme_installs() {
  # An empty /usr/local with the real one's first level of folders and links.
  local entry status=0
  local -a entries=(/usr/local/*)
  mount -t tmpfs -o mode=755 photonym-test /usr/local
  for entry in "${entries[@]}"; do
    if [ -L "$entry" ]; then ln -s "$(readlink "$entry")" "$entry"; elif [ -d "$entry" ]; then mkdir "$entry"; fi
  done
  find /usr/local -not -type d > "$scratch/before"
  for order in in-order everyone-first; do
    PHOTONYM_README_ORDER=$order bash "$0" readme-scenario "$work" "$build" "$source" "$cxx" "$version" || status=1
  done
  return $status
}

case $step in
  readme)
    [ "$(id -u)" = 0 ] || skip_because "install_readme: needs root, for a user of its own and a mount namespace"
    skip_without setpriv unshare
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    chmod 755 "$scratch"
    PHOTONYM_README_SCRATCH=$scratch unshare --mount --propagation private \
      bash "$0" readme-unshared "$work" "$build" "$source" "$cxx" "$version"
    ;;
  readme-unshared)
    scratch=$PHOTONYM_README_SCRATCH
    readme_installs
    ;;
  readme-scenario)
    scratch=$PHOTONYM_README_SCRATCH
    readme_scenario
    ;;
  trees)
    install_trees
    ;;
  cmake)
    consume_with_cmake "$work/prefix" default
    consume_with_cmake "$work/root/usr" usr
    echo "used with find_package from lib/ and from /usr/$(usr_libdir)"
    ;;
  pkg-config)
    skip_without pkg-config
    consume_with_pkg_config "$work/prefix" "$work/prefix/lib/pkgconfig" default
    consume_with_pkg_config "$work/root/usr" "$work/root/usr/$(usr_libdir)/pkgconfig" usr
    echo "used with pkg-config from lib/ and from /usr/$(usr_libdir)"
    ;;
  *)
    echo "unknown step: $step" >&2
    exit 2
    ;;
esac
