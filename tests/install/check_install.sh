#!/usr/bin/env bash
# Installs the project and builds a tiny consumer against the installed
# library, once with find_package(photonym) and once with pkg-config, for two
# layouts: the build tree's own prefix (lib/), and Debian's /usr with its
# multiarch library directory (lib/x86_64-linux-gnu), installed into a
# DESTDIR from a build configured for /usr. Then, where cpack and the Debian
# tools (dpkg-dev, file) are at hand, it makes the Debian packages and checks
# them: a stripped tool that runs, and its debug information in -dbgsym.
# The consumers and the /usr build are compiled with CXXFLAGS and linked with
# LDFLAGS, the flags of the build under test.
#   check_install.sh BUILD_DIR SOURCE_DIR CXX VERSION [CXXFLAGS [LDFLAGS]]
set -euo pipefail
# grep without -q below: it reads its whole input, so that the writer never
# dies of SIGPIPE, which pipefail would count as a failure.
build=$(realpath "$1") source=$(realpath "$2") cxx=$3 version=$4 cxxflags=${5:-} ldflags=${6:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Builds and runs the consumer against the tree installed at PREFIX, whose
# pkg-config file lies in PCDIR.
consume() {
  local prefix=$1 pcdir=$2 name=$3
  cmake -S "$source/tests/install" -B "$scratch/$name-cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_PREFIX_PATH="$prefix" -DPHOTONYM_VERSION="$version" > /dev/null
  cmake --build "$scratch/$name-cmake" > /dev/null
  "$scratch/$name-cmake/consumer"
  if ! command -v pkg-config > /dev/null; then
    echo "pkg-config not installed: that half is skipped"
    return
  fi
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
  "$cxx" -std=c++17 $cxxflags -o "$scratch/$name-pc" "$source/tests/install/consumer.cpp" $flags $ldflags
  "$scratch/$name-pc"
}

# 1. The default layout, at a scratch prefix.
cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
for f in bin/photonym share/man/man1/photonym.1 include/photonym/exif.h lib/libphotonym-exif.a \
         lib/cmake/photonym/photonymConfig.cmake lib/pkgconfig/photonym.pc; do
  [ -e "$scratch/prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
"$scratch/prefix/bin/photonym" -h | grep "This is photonym version: $version" > /dev/null
grep "photonym $version" "$scratch/prefix/share/man/man1/photonym.1" > /dev/null
consume "$scratch/prefix" "$scratch/prefix/lib/pkgconfig" default

# 2. Debian's layout: a build for /usr, installed into a DESTDIR.
cmake -S "$source" -B "$scratch/usr-build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DCMAKE_INSTALL_PREFIX=/usr -DPHOTONYM_BUILD_TESTS=OFF -DPHOTONYM_BUILD_BENCH=OFF > /dev/null
cmake --build "$scratch/usr-build" > /dev/null
DESTDIR="$scratch/root" cmake --install "$scratch/usr-build" > /dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$scratch/usr-build/CMakeCache.txt")
multiarch=$(sed -n 's/^CMAKE_LIBRARY_ARCHITECTURE:INTERNAL=//p' "$scratch/usr-build/CMakeCache.txt")
if [ -n "$multiarch" ] && [ "$libdir" != "lib/$multiarch" ]; then
  echo "a /usr build should install its library into lib/$multiarch, not $libdir" >&2
  exit 1
fi
[ -e "$scratch/root/usr/$libdir/libphotonym-exif.a" ] || { echo "no library in /usr/$libdir" >&2; exit 1; }
consume "$scratch/root/usr" "$scratch/root/usr/$libdir/pkgconfig" usr
echo "installed and used from lib/ and from /usr/$libdir"

# 3. The Debian packages.
if command -v cpack > /dev/null && command -v dpkg-deb > /dev/null && command -v dpkg-shlibdeps > /dev/null \
   && command -v file > /dev/null; then
  (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" > /dev/null)
  deb=$scratch/photonym_${version}_$(dpkg --print-architecture).deb
  dbgsym=${deb/photonym_/photonym-dbgsym_}
  dbgsym=${dbgsym%.deb}.ddeb
  dpkg-deb --field "$deb" Package Version | grep "Version: $version" > /dev/null
  dpkg-deb -x "$deb" "$scratch/deb"
  file "$scratch/deb/usr/bin/photonym" | grep ", stripped" > /dev/null
  "$scratch/deb/usr/bin/photonym" -h | grep "This is photonym version: $version" > /dev/null
  [ -e "$scratch/deb/usr/include/photonym/exif.h" ]
  dpkg-deb -c "$dbgsym" | grep "/usr/lib/debug/.build-id/.*\.debug" > /dev/null
  echo "packages $(basename "$deb") (stripped) and $(basename "$dbgsym") (its debug information)"
fi
