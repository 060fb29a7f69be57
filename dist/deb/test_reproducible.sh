#!/usr/bin/env bash
# Builds the package a second time from scratch, in a build folder at another path, and compares it
# byte for byte with the one package.build left in BUILD_DIR: the same commit must give the same
# package wherever it is built. On a difference it names the members and files that differ.
# The second build compiles the game again (the archives and icons are BUILD_DIR's, as for the first).
# usage: test_reproducible.sh BUILD_DIR
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:?usage: test_reproducible.sh BUILD_DIR}")
scratch=$(mktemp -d /tmp/dorvel-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^Version: //p' "$build/dist/deb/control")
arch=$(dpkg --print-architecture)
"$src/dist/deb/makedeb.sh" "$build" "$scratch/package" "$scratch/out" >/dev/null \
    || { echo "FAIL: the second build failed" >&2; exit 1; }

# Where two packages differ: the ar members, then the files of the data and control archives.
explain() {
    local a=$1 b=$2 side
    for side in a b; do
        mkdir -p "$scratch/$side"
        (cd "$scratch/$side" && ar x "${!side}" && dpkg-deb -R "${!side}" tree)
    done
    cmp -l "$a" "$b" | wc -l | xargs echo "bytes differing:"
    for m in $(cd "$scratch/a" && ls); do
        [ -f "$scratch/a/$m" ] && ! cmp -s "$scratch/a/$m" "$scratch/b/$m" && echo "member $m differs"
    done
    diff -r "$scratch/a/tree" "$scratch/b/tree" | head -n 20
    rm -rf "$scratch/a" "$scratch/b"
}
for name in "dorvel_${version}_$arch.deb" "dorvel-dbgsym_${version}_$arch.deb"; do
    if [ ! -f "$build/$name" ]; then
        fail "$build/$name was not built"
    elif cmp -s "$build/$name" "$scratch/out/$name"; then
        echo "$name: the same $(stat -c %s "$build/$name") bytes from both builds"
    else
        fail "$name differs between two builds of one commit"
        explain "$build/$name" "$scratch/out/$name" >&2
    fi
done
exit $((failures > 0))
