#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and builds a tiny consumer
# against it, once with find_package(photonym) and once with pkg-config; then,
# where cpack and the Debian tools (dpkg-dev, file) are at hand, makes the Debian package and runs the
# tool from its contents.
#   check_install.sh BUILD_DIR SOURCE_DIR CXX
set -euo pipefail
# grep without -q below: it reads its whole input, so that the writer never
# dies of SIGPIPE, which pipefail would count as a failure.
build=$1 source=$2 cxx=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
for f in bin/photonym share/man/man1/photonym.1 include/photonym/exif.h lib/libphotonym-exif.a \
         lib/cmake/photonym/photonymConfig.cmake lib/pkgconfig/photonym.pc; do
  [ -e "$scratch/prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
"$scratch/prefix/bin/photonym" -h | grep "This is photonym version: 1.1" > /dev/null

cmake -S "$source/tests/install" -B "$scratch/cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$scratch/prefix" > /dev/null
cmake --build "$scratch/cmake" > /dev/null
"$scratch/cmake/consumer"

if command -v pkg-config > /dev/null; then
  PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --exists photonym
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -o "$scratch/consumer-pc" "$source/tests/install/consumer.cpp" \
    $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs photonym)
  "$scratch/consumer-pc"
else
  echo "pkg-config not installed: that half is skipped"
fi

if command -v cpack > /dev/null && command -v dpkg-deb > /dev/null && command -v dpkg-shlibdeps > /dev/null \
   && command -v file > /dev/null; then
  (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" > /dev/null)
  deb=$(ls "$scratch"/*.deb)
  dpkg-deb --info "$deb" | grep "Package: photonym" > /dev/null
  dpkg-deb -x "$deb" "$scratch/deb"
  "$scratch/deb/usr/bin/photonym" -h | grep "This is photonym version: 1.1" > /dev/null
  [ -e "$scratch/deb/usr/include/photonym/exif.h" ]
  echo "package $(basename "$deb") holds a working photonym"
fi
