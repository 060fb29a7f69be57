#!/usr/bin/env bash
# Unpacks the package that package.build left in BUILD_DIR into a scratch root (never into the
# system: nothing is installed) and checks what a player's machine would get: the files at their FHS
# places and nothing else, no maintainer script or conffile (so removing the package leaves nothing
# behind), runtime libraries only in the dependencies, a stripped hardened game without rpath whose
# symbols are in dorvel-dbgsym under its build ID, and one version everywhere.
# usage: test_contents.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: test_contents.sh BUILD_DIR}
src=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^Version: //p' "$build/dist/deb/control")
arch=$(dpkg --print-architecture)
deb=$build/dorvel_${version}_$arch.deb
dbgdeb=$build/dorvel-dbgsym_${version}_$arch.deb
for f in "$deb" "$dbgdeb"; do
    [ -f "$f" ] || { echo "FAIL: $f was not built" >&2; exit 1; }
done
root=$scratch/root
dbgroot=$scratch/dbgroot
dpkg-deb -x "$deb" "$root" && dpkg-deb -e "$deb" "$scratch/control" && dpkg-deb -x "$dbgdeb" "$dbgroot" \
    || { echo "FAIL: dpkg-deb could not unpack the packages" >&2; exit 1; }

# ---- the layout: every file, folder and link, and nothing more ----
app=org.dorvel.Dorvel
expected=(
    usr/games/dorvel
    usr/libexec/dorvel/dorvel
    usr/share/games/dorvel/Dorvel.stf
    usr/share/games/dorvel/Extras.stf
    usr/share/applications/$app.desktop
    usr/share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/$app.png
    usr/share/metainfo/$app.metainfo.xml
    usr/share/man/man6/dorvel.6.gz
    usr/share/doc/dorvel/copyright
    usr/share/doc/dorvel/changelog.gz
)
[ -s "$src/dist/deb/lintian-overrides" ] && expected+=(usr/share/lintian/overrides/dorvel)
# The expected files and every folder above them.
for f in "${expected[@]}"; do
    while [ "$f" != . ]; do echo "./$f"; f=$(dirname "$f"); done
done | sort -u >"$scratch/expected.txt"
(cd "$root" && find . -mindepth 1 | sort) >"$scratch/actual.txt"
diff "$scratch/expected.txt" "$scratch/actual.txt" >"$scratch/layout.diff" \
    || fail "the package's files differ from the layout (< expected, > packaged):
$(grep '^[<>]' "$scratch/layout.diff")"
for a in Dorvel.stf Extras.stf; do
    cmp -s "$root/usr/share/games/dorvel/$a" "$build/game/$a" || fail "$a differs from the build's archive"
done

# Nothing runs on installing or removing, and no file is a conffile dpkg would keep after removal.
controlfiles=$(cd "$scratch/control" && ls | tr '\n' ' ')
[ "$controlfiles" = "control md5sums " ] || fail "the control archive holds '$controlfiles', not only control and md5sums"

# ---- dependencies: runtime libraries, never a -dev package or a compiler ----
depends=$(sed -n 's/^Depends: //p' "$scratch/control/control")
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | grep -v '^$' | sort -u)
# Debian 13 renamed libpng's package for its 64-bit time_t (libpng16-16t64).
for want in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libfluidsynth3 'libpng16-16(t64)?' timgm6mb-soundfont libc6 'libstdc\+\+6'; do
    grep -qxE "$want" <<<"$names" || fail "Depends lacks $want: $depends"
done
devlike='(-dev|^(gcc|g\+\+|cpp|clang|cmake|make)(-[0-9.]+)?)$'
grep -qE "$devlike" <<<"$names" && fail "Depends names a build tool or -dev package: $depends"
# What apt would pull in with them, recommended packages included: still no -dev package or compiler.
if apt-cache show libsdl2-2.0-0 >/dev/null 2>&1; then
    apt-cache depends --recurse --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
        $names 2>/dev/null | grep -v '^ ' | sort -u >"$scratch/closure.txt"
    pulled=$(grep -E "$devlike" "$scratch/closure.txt" | tr '\n' ' ')
    [ -z "$pulled" ] || fail "installing would pull in $pulled"
    grep -qx libfluidsynth3 "$scratch/closure.txt" || fail "installing would not pull in libfluidsynth3"
else
    echo "apt has no package lists: what the dependencies pull in was not checked"
fi

# ---- the game's binary: stripped, hardened, no rpath ----
game=$root/usr/libexec/dorvel/dorvel
readelf -hW "$game" | grep -q 'Type: *DYN' || fail "the game is not position-independent (no DYN type)"
dynamic=$(readelf -dW "$game")
grep -q 'Flags:.*PIE' <<<"$dynamic" || fail "the game is not a PIE executable"
grep -qE 'BIND_NOW|Flags:.* NOW' <<<"$dynamic" || fail "the game is not linked with -z now"
grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic" && fail "the game has an rpath: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")"
readelf -lW "$game" | grep -q GNU_RELRO || fail "the game is not linked with -z relro"
symbols=$(readelf --dyn-syms -W "$game")
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "the game calls no stack protector (-fstack-protector-strong)"
grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "the game calls no fortified function (-D_FORTIFY_SOURCE=2)"
sections=$(readelf -SW "$game")
grep -qE ' \.(symtab|debug_[a-z]+|comment) ' <<<"$sections" && fail "the game is not stripped"

# The debug symbols: at the build ID's path, for this very binary, with the debug information.
buildid=$(readelf -n "$game" | sed -n 's/^ *Build ID: //p')
debugfile=$dbgroot/usr/lib/debug/.build-id/${buildid:0:2}/${buildid:2}.debug
if [ -z "$buildid" ]; then
    fail "the game has no build ID"
elif [ ! -f "$debugfile" ]; then
    fail "dorvel-dbgsym has no ${debugfile#"$dbgroot"}: $(cd "$dbgroot" && find . -name '*.debug')"
else
    [ "$(readelf -n "$debugfile" 2>/dev/null | sed -n 's/^ *Build ID: //p')" = "$buildid" ] || fail "the debug file is for another build"
    readelf -SW "$debugfile" 2>/dev/null | grep -q ' \.debug_info ' || fail "the debug file holds no .debug_info"
    [ "$(dpkg-deb -f "$dbgdeb" Build-Ids)" = "$buildid" ] || fail "dorvel-dbgsym's Build-Ids is not $buildid"
fi
[ "$(dpkg-deb -f "$dbgdeb" Depends)" = "dorvel (= $version)" ] || fail "dorvel-dbgsym does not depend on dorvel (= $version)"

# ---- one version: the package's, the game's, the changelog's, the release list's, the manual's ----
said=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" --version) || fail "the game's --version failed"
[ "$said" = "dorvel $version" ] || fail "the game says '$said', the package is $version"
top=$(gzip -dc "$root/usr/share/doc/dorvel/changelog.gz" | head -n 1)
[ "${top%% stable;*}" = "dorvel ($version)" ] || fail "the changelog begins '$top'"
release=$(grep -o -m 1 '<release version="[^"]*"' "$root/usr/share/metainfo/$app.metainfo.xml")
[ "$release" = "<release version=\"$version\"" ] || fail "the newest release in the metainfo is '$release'"
th=$(gzip -dc "$root/usr/share/man/man6/dorvel.6.gz" | grep -m 1 '^\.TH')
grep -qF "\"Dorvel $version\"" <<<"$th" || fail "the manual page's title line names another version: $th"

# ---- the menu entry starts the launcher where the package puts it ----
desktop=$root/usr/share/applications/$app.desktop
grep -qx 'Exec=/usr/games/dorvel' "$desktop" || fail "the menu entry does not start /usr/games/dorvel: $(grep '^Exec' "$desktop")"
grep -qx 'TryExec=/usr/games/dorvel' "$desktop" || fail "the menu entry's TryExec is not /usr/games/dorvel"
head -n 1 "$root/usr/games/dorvel" | grep -q '^#!/bin/sh' || fail "/usr/games/dorvel is not the launcher"

[ "$failures" = 0 ] && echo "package contents: all checks passed"
exit $((failures > 0))
