#!/usr/bin/env bash
# The Debian packages as a site uses them (as root; part of scripts/test.sh):
#  - builds them into dist/ (scripts/package.sh, in build-package/: build/ is left alone) and
#    checks each with lintian: no error;
#  - installs them with dpkg -i, runs the installed stockloc on its sample, builds the example
#    host of stockloc-dev against the installed packages through find_package(stockloc) and
#    through pkg-config and runs it;
#  - removes them (dpkg -r, then --purge) and checks that nothing of theirs stays;
#  - installs the package build tree (multiarch libdir) into a prefix with cmake --install,
#    copies it elsewhere, removes the original, and runs the copied command and example host.
# The packages are removed on every exit, failed or not. Runs on one machine take turns
# (a lock in /tmp), since the packages are installed into the machine itself.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
packages=(stockloc-dev stockloc stockloc-standins)

work=$(mktemp -d /tmp/stockloc-package-test.XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
exec 9>/tmp/stockloc-package-test.lock
flock -w 1800 9

# dpkg with its arguments, waiting while another process (apt-get elsewhere) holds its lock.
dpkg_waiting() {
    for _ in $(seq 60); do
        if dpkg "$@" 2>"$work/dpkg.err"; then return 0; fi
        grep -q "lock" "$work/dpkg.err" || {
            cat "$work/dpkg.err" >&2
            return 1
        }
        sleep 5
    done
    cat "$work/dpkg.err" >&2
    return 1
}
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q "install ok installed"; }
remove_packages() {
    local present=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qv "not-installed" && present+=("$p")
    done
    [ ${#present[@]} -eq 0 ] || dpkg_waiting --purge "${present[@]}" >/dev/null
}
cleanup() {
    remove_packages || echo "package test: could not remove ${packages[*]}" >&2
    rm -rf "$work"
}
trap cleanup EXIT
remove_packages # left by a run that was killed

scripts/package.sh >"$work/debs"
mapfile -t debs <"$work/debs"
version=$(dpkg-deb -f "$root/dist/stockloc_"*.deb Version)
echo "packages: ${debs[*]##*/}"

# Every installed file is in a package: none in CMake's "Unspecified" component.
tree=${STOCKLOC_PACKAGE_BUILD_DIR:-$root/build-package}
cmake --install "$tree" --component Unspecified --prefix "$work/unspecified" >/dev/null
if [ -d "$work/unspecified" ] && [ -n "$(find "$work/unspecified" -type f)" ]; then
    echo "installed but in no package (give the install rule a COMPONENT):" >&2
    find "$work/unspecified" -type f >&2
    exit 1
fi

# An error fails the run; the warnings are shown (README: which stay, and why).
for deb in "${debs[@]}"; do
    status=0
    lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1 || status=$?
    grep -v "root privileges" "$work/lintian.out" || true
    [ $status -eq 0 ] || {
        echo "lintian: errors in $deb" >&2
        exit 1
    }
done

dpkg_waiting -i "${debs[@]}" >/dev/null
for p in "${packages[@]}"; do installed "$p" || {
    echo "$p not installed" >&2
    exit 1
}; done
mapfile -t owned < <(dpkg -L "${packages[@]}" | sort -u)

# One version: the packages', the command's, the header's, pkg-config's, the CMake package's.
upstream=${version%-*}
[ "$(stockloc --version)" = "stockloc $upstream" ]
[ "$(pkg-config --modversion stockloc)" = "$upstream" ]
printf '#include <stdio.h>\n#include <stockloc.h>\nint main(void) { puts(STOCKLOC_VERSION_STRING); return 0; }\n' \
    >"$work/version.c"
read -ra cflags <<<"$(pkg-config --cflags stockloc)"
"${CC:-cc}" "$work/version.c" "${cflags[@]}" -o "$work/version"
[ "$("$work/version")" = "$upstream" ]
# The man page and the completion come with the command.
dpkg -L stockloc | grep -qx /usr/share/man/man1/stockloc.1.gz
dpkg -L stockloc | grep -qx /usr/share/bash-completion/completions/stockloc

# The installed command, on its own sample in a home of the test's.
home=$work/home
mkdir -p "$home"
STOCKLOC_HOME=$home /usr/bin/stockloc check-order --sample >"$work/sample.out"
sample="Driver=SQLite3;Database=$home/sample.sqlite"

# The example of stockloc-dev, built against the installed packages, both ways.
examples=/usr/share/doc/stockloc-dev/examples
cmake -S "$examples" -B "$work/example-build" >"$work/example-configure.out"
grep -q "stockloc $upstream in /usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake/stockloc" \
    "$work/example-configure.out"
cmake --build "$work/example-build" >/dev/null
read -ra pc_flags <<<"$(pkg-config --cflags --libs stockloc)"
"${CC:-cc}" -std=c11 -Wall -Wextra -Wpedantic -Werror "$examples/check_order.c" -o "$work/check_order_pc" \
    "${pc_flags[@]}"
[ "$(pkg-config --modversion stockloc)" = "${version%-*}" ]
suiteroot=$(pkg-config --variable=suiteroot stockloc)
[ "$(realpath "$suiteroot")" = "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/stockloc" ]

# An example host answers like the command, for an order that passes and one that fails.
expect_order() { # HOST ORDER CODE: the host prints CODE for ORDER
    local host=$1 order=$2 code=$3 status=0
    "$host" "$sample" "$order" >"$work/host.out" || status=$?
    if ! grep -q ": $code " "$work/host.out" || [ $status -ne "$([ "$code" = 00000 ] && echo 0 || echo 1)" ]; then
        echo "$host $order: status $status, expected $code" >&2
        cat "$work/host.out" >&2
        exit 1
    fi
}
for host in "$work/example-build/check_order" "$work/check_order_pc"; do
    expect_order "$host" 1 00000
    expect_order "$host" 12 01496
done
status=0
STOCKLOC_HOME=$home stockloc check-order 12 --suite-root "$suiteroot" --json >"$work/12.json" || status=$?
[ $status -eq 1 ] && grep -q '"01496"' "$work/12.json"

# Removed, nothing of ours stays: no file, no folder that no other package uses.
dpkg_waiting -r "${packages[@]}" >/dev/null
dpkg_waiting --purge "${packages[@]}" >/dev/null
for p in "${packages[@]}"; do
    ! installed "$p" || {
        echo "$p still installed" >&2
        exit 1
    }
done
left=()
for path in "${owned[@]}"; do
    [ -e "$path" ] || continue
    [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue # a folder of other packages
    left+=("$path")
done
if [ ${#left[@]} -gt 0 ]; then
    echo "left behind after removal:" >&2
    printf '  %s\n' "${left[@]}" >&2
    exit 1
fi

# A prefix with the multiarch libdir, copied elsewhere: the command and the example host
# installed beside it run from the copy.
prefix=$work/prefix
cmake --install "$tree" --prefix "$prefix" >/dev/null
cmake -S "$root/examples" -B "$work/prefix-example" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/prefix-example" >/dev/null
cmake --install "$work/prefix-example" >/dev/null
mkdir -p "$work/elsewhere"
cp -a "$prefix" "$work/elsewhere/stockloc"
rm -rf "$prefix" "$work/prefix-example"
copy=$work/elsewhere/stockloc
STOCKLOC_HOME=$home "$copy/bin/stockloc" check-order --sample >/dev/null
expect_order "$copy/bin/check_order" 1 00000
expect_order "$copy/bin/check_order" 12 01496

echo "package test: ${#debs[@]} packages of $version: lintian without error, installed, used, removed without a trace; a copied prefix runs"
