#!/usr/bin/env bash
# The installed project, in three steps that ctest runs as tests of their own:
#   trees       installs two layouts into WORK_DIR: the default one at a
#               scratch prefix (lib/), and Debian's /usr with its multiarch
#               library directory (lib/x86_64-linux-gnu), installed into a
#               DESTDIR from a build configured for /usr; and checks the files
#   cmake       builds and runs a tiny consumer against each tree with
#               find_package(photonym)
#   pkg-config  the same with pkg-config (pkgconf)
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

# A step whose tools are missing is skipped, and keeps its reason for the
# report of skips (PHOTONYM_SKIPPED_DIR).
skip_without() {
  local tool reason
  for tool in "$@"; do
    if ! command -v "$tool" > /dev/null; then
      reason="install_$step: $tool is not installed (Debian: apt-get install ${tool/pkg-config/pkgconf})"
      echo "$reason"
      if [ -n "${PHOTONYM_SKIPPED_DIR:-}" ]; then
        mkdir -p "$PHOTONYM_SKIPPED_DIR"
        echo "$reason" > "$PHOTONYM_SKIPPED_DIR/install_$step"
      fi
      exit $skipped
    fi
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
  for f in bin/photonym bin/photonym-undo share/man/man1/photonym.1 share/man/man1/photonym-undo.1 \
           include/photonym/exif.h lib/libphotonym-exif.a lib/cmake/photonym/photonymConfig.cmake \
           lib/pkgconfig/photonym.pc; do
    [ -e "$work/prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
  done
  "$work/prefix/bin/photonym" -h | grep "This is photonym version: $version" > /dev/null
  "$work/prefix/bin/photonym-undo" -h | grep "This is photonym-undo version: $version" > /dev/null
  grep "photonym $version" "$work/prefix/share/man/man1/photonym.1" > /dev/null
  grep "photonym $version" "$work/prefix/share/man/man1/photonym-undo.1" > /dev/null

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

case $step in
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
