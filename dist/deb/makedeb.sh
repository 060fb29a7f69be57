#!/usr/bin/env bash
# Builds the Debian package of the game and its debug symbols:
#   OUT_DIR/dorvel_<version>_<arch>.deb          the game, for /usr/games and /usr/share/games/dorvel
#   OUT_DIR/dorvel-dbgsym_<version>_<arch>.deb   the game's debug symbols, found by its build ID
# The game is compiled for the package alone, in PACKAGE_BUILD_DIR, with Debian's hardening flags and
# no rpath; the archives and the icons are taken from BUILD_DIR, a build of the same source that has
# made them (they are the same bytes in every build). Two runs from one commit give the same bytes:
# every date is the last commit's (SOURCE_DATE_EPOCH, unless it is set already), no path of either
# build folder or of the source reaches the binary, and dpkg-deb records root as the owner.
#
# usage: makedeb.sh BUILD_DIR [PACKAGE_BUILD_DIR [OUT_DIR]]
#   PACKAGE_BUILD_DIR defaults to BUILD_DIR/package, OUT_DIR to BUILD_DIR.
# Prints the paths of the two packages last.
set -euo pipefail
umask 022
export LC_ALL=C.UTF-8

src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:?usage: makedeb.sh BUILD_DIR [PACKAGE_BUILD_DIR [OUT_DIR]]}")
pkgbuild=$(realpath -m "${2:-$build/package}")
out=$(realpath -m "${3:-$build}")
app=org.dorvel.Dorvel
# The folders go into compiler flags, which CMake splits at spaces.
case "$src$pkgbuild" in
*[[:space:]]*) echo "makedeb: the source and package build folders must have no spaces in their paths" >&2; exit 1 ;;
esac

for f in game/Dorvel.stf game/Extras.stf dist/icons/$app-32.png; do
    [ -f "$build/$f" ] || { echo "makedeb: $build/$f is missing: build the game there first" >&2; exit 1; }
done
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) \
        || { echo "makedeb: no git history in $src: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

# Debian's flags with every hardening feature: _FORTIFY_SOURCE=2, -fstack-protector-strong, relro
# and now (PIE is the compiler's default). dpkg's own prefix maps name the folder it runs in;
# ours maps the source and the package build folder, the later map winning for a folder inside the
# source.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
maps="-ffile-prefix-map=$src=. -ffile-prefix-map=$pkgbuild=build"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags $maps"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags $maps"
# --as-needed: the game links only the libraries it calls, so Depends names no others.
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"

mkdir -p "$pkgbuild" "$out"
# Each step's output goes to its own log in the package build folder, shown when the step fails.
quiet() {  # <step> <command...>
    local log=$pkgbuild/makedeb-$1.log
    shift
    "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "makedeb: failed: $*" >&2; exit 1; }
}
echo "makedeb: compiling the game in $pkgbuild"
quiet configure cmake -S "$src" -B "$pkgbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDORVEL_TESTS=OFF -DDORVEL_BENCH=OFF -DDORVEL_FUZZ=OFF -DDORVEL_SANITIZE=OFF \
    "-DCMAKE_C_FLAGS=$cflags" "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    -DCMAKE_SKIP_RPATH=ON -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
    -DCMAKE_INSTALL_LIBEXECDIR=libexec -DDORVEL_INSTALL_DATADIR=share/games/dorvel \
    "-DDORVEL_ASSETS_FROM=$build"
# The manual page carries the date: made anew for this SOURCE_DATE_EPOCH.
rm -f "$pkgbuild/dist/dorvel.6"
quiet compile cmake --build "$pkgbuild" -j "$(nproc)" --target dorvel desktopfiles
# The build is warning-free under these flags too: any warning is shown.
grep -A 3 'warning:' "$pkgbuild/makedeb-compile.log" >&2 || true

version=$(sed -n 's/^Version: //p' "$pkgbuild/dist/deb/control")
arch=$(dpkg --print-architecture)
stage=$pkgbuild/stage
root=$stage/dorvel
dbgroot=$stage/dorvel-dbgsym
rm -rf "$stage"
mkdir -p "$root/DEBIAN" "$dbgroot/DEBIAN"
quiet install env DESTDIR="$root" cmake --install "$pkgbuild" --component game

# The debug symbols go to the path debuggers look up by build ID; the game keeps none.
game=$root/usr/libexec/dorvel/dorvel
buildid=$(readelf -n "$game" | sed -n 's/^ *Build ID: //p')
[ -n "$buildid" ] || { echo "makedeb: the game has no build ID" >&2; exit 1; }
debugfile=$dbgroot/usr/lib/debug/.build-id/${buildid:0:2}/${buildid:2}.debug
mkdir -p "$(dirname "$debugfile")"
objcopy --only-keep-debug --compress-debug-sections "$game" "$debugfile"
chmod 644 "$debugfile"
strip --remove-section=.comment --remove-section=.note "$game"

# Documentation: the copyright, the changelog and the manual page, compressed without a timestamp.
doc=$root/usr/share/doc/dorvel
mkdir -p "$doc" "$dbgroot/usr/share/doc"
install -m 644 "$src/dist/deb/copyright" "$doc/copyright"
gzip -9n <"$pkgbuild/dist/deb/changelog" >"$doc/changelog.gz"
gzip -9n "$root/usr/share/man/man6/dorvel.6"
ln -s dorvel "$dbgroot/usr/share/doc/dorvel-dbgsym"
if [ -s "$src/dist/deb/lintian-overrides" ]; then
    install -D -m 644 "$src/dist/deb/lintian-overrides" "$root/usr/share/lintian/overrides/dorvel"
fi

# Installed-Size as dpkg-gencontrol counts it: KiB per file rounded up, one per folder or link.
installedsize() {
    find "$1" -mindepth 1 -path "$1/DEBIAN" -prune -o \( -type f -printf '%s\n' -o -printf '1024\n' \) |
        awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }'
}
# The libraries the game links, as package dependencies with the versions its symbols need.
shlibs=$stage/shlibs
mkdir -p "$shlibs/debian"
printf 'Source: dorvel\n\nPackage: dorvel\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O -e"$game" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "makedeb: dpkg-shlibdeps found no libraries" >&2; exit 1; }
rm -rf "$shlibs"

control=$(cat "$pkgbuild/dist/deb/control")
control=${control//'${Architecture}'/"$arch"}
control=${control//'${Installed-Size}'/"$(installedsize "$root")"}
control=${control//'${shlibs:Depends}'/"$depends"}
printf '%s\n' "$control" >"$root/DEBIAN/control"
maintainer=$(sed -n 's/^Maintainer: //p' "$root/DEBIAN/control")
cat >"$dbgroot/DEBIAN/control" <<EOF
Package: dorvel-dbgsym
Source: dorvel
Version: $version
Auto-Built-Package: debug-symbols
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(installedsize "$dbgroot")
Depends: dorvel (= $version)
Section: debug
Priority: optional
Description: debug symbols for dorvel
Build-Ids: $buildid
EOF

for r in "$root" "$dbgroot"; do
    (cd "$r" && find usr -type f | sort | xargs -d '\n' md5sum >DEBIAN/md5sums)
    chmod 644 "$r/DEBIAN/control" "$r/DEBIAN/md5sums"
    find "$r" -type d -exec chmod 755 {} +
    find "$r" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
done

# One compressor thread: xz's output then does not depend on how many cores the machine has.
deb=$out/dorvel_${version}_$arch.deb
dbgdeb=$out/dorvel-dbgsym_${version}_$arch.deb
quiet deb dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" "$deb"
quiet dbgsym dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$dbgroot" "$dbgdeb"
echo "$deb"
echo "$dbgdeb"
