#!/usr/bin/env bash
# Fails when a file of the tree is not in the house style, and prints the files that are not:
# C and C++ as .clang-format at the root says, shell scripts as shfmt -i 4 writes them and
# clean under shellcheck (.shellcheckrc at the root), and no include in host/ from a floor above
# the file's own (calls < session < orders < cli, serve). scripts/check-format.sh --fix
# rewrites the C, C++ and shell files instead (what shellcheck and the floors find stays to
# mend by hand).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.h' '*.cpp' '*.c')
mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
if [ "${1:-}" = --fix ]; then
    clang-format -i "${sources[@]}"
    shfmt -i 4 -w "${scripts[@]}"
    exit 0
fi
status=0
report() { # TITLE FILE...
    local title=$1
    shift
    [ $# -gt 0 ] || return 0
    echo "$title" >&2
    printf '  %s\n' "$@" >&2
    status=1
}

bad=()
for f in "${sources[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
report "not in the house style (scripts/check-format.sh --fix rewrites them):" "${bad[@]}"

mapfile -t bad < <(shfmt -i 4 -l "${scripts[@]}")
report "scripts not indented as shfmt -i 4 writes them (--fix rewrites them):" "${bad[@]}"
shellcheck -x "${scripts[@]}" >&2 || status=1

# The floors of host/: a file includes its own floor and those below it.
floor_rank() {
    case $1 in
    calls) echo 0 ;;
    session) echo 1 ;;
    orders) echo 2 ;;
    cli | serve) echo 3 ;;
    *) echo -1 ;;
    esac
}
bad=()
for f in "${sources[@]}"; do
    [[ $f == host/*/* ]] || continue
    own=$(floor_rank "$(cut -d/ -f2 <<<"$f")")
    while read -r included; do
        [ "$(floor_rank "$included")" -le "$own" ] || bad+=("$f includes host/$included/")
    done < <(sed -n 's|^#include "host/\([a-z_]*\)/.*|\1|p' "$f" | sort -u)
done
report "includes from a floor above (calls < session < orders < cli, serve):" "${bad[@]}"

[ $status -eq 0 ] || exit 1
echo "format: ${#sources[@]} sources and ${#scripts[@]} scripts in the house style; host/ by floors"
