#!/usr/bin/env bash
# Builds the Debian packages into dist/: stockloc, stockloc-standins and stockloc-dev
# (cmake/packaging.cmake). A build tree of their own (build-package/, prefix /usr, Debian's
# build flags and multiarch libdir) leaves build/ alone. Prints the paths of the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tree=${STOCKLOC_PACKAGE_BUILD_DIR:-$root/build-package}
dist=$root/dist

# Debian's hardening and optimisation flags; the changelog's date from the last commit.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS=$(dpkg-buildflags --get CFLAGS) CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS) LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH

cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DSTOCKLOC_BUILD_TESTS=OFF -DSTOCKLOC_BUILD_BENCH=OFF >/dev/null
cmake --build "$tree" -j"$(($(nproc) < 8 ? $(nproc) : 8))" >/dev/null
rm -rf "$tree/packages"
(cd "$tree" && cpack -G DEB >cpack.log 2>&1) || {
    cat "$tree/cpack.log" >&2
    exit 1
}
mkdir -p "$dist"
rm -f "$dist"/stockloc*.deb
cp "$tree"/packages/*.deb "$dist"/
ls "$dist"/stockloc*.deb
