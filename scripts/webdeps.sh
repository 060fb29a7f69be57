#!/usr/bin/env bash
# Builds the web build's third-party libraries once per machine: SDL2, SDL2_mixer, zlib and libpng
# from Debian's source packages, static, without threads, compiled by Debian's emscripten. (Its
# emscripten has a frozen cache: -sUSE_SDL=2, -lSDL2_mixer, -sUSE_ZLIB and -sUSE_LIBPNG cannot build
# emscripten's own ports.) libpng is there so that screenshots are written by the same code as on
# Linux.
#
# Usage: scripts/webdeps.sh            libraries; the last line of stdout is their install prefix
#        scripts/webdeps.sh --browser  chromium and puppeteer-core; the last line of stdout is the
#                                      node_modules folder to put on NODE_PATH
#        scripts/webdeps.sh --deb-src-for DIR
#                                      prints the deb-src entries it would add for the apt
#                                      configuration in DIR (default /etc/apt), and changes nothing
# Everything else goes to stderr. A run that finds its result in the cache only prints the path.
#
# The cache lives in ${DORVEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dorvel/web}, outside every
# build folder, in a folder named by the library versions, emscripten's Debian version and a hash of
# the build recipe (this script from the "recipe" line on) and of the configure check results it
# preloads: a change to any of them builds afresh.
set -euo pipefail

sdl2_version=2.26.5
mixer_version=2.6.2
zlib_version=1.2.13
png_version=1.6.39
jobs=${WEBDEPS_JOBS:-2}

root=$(cd "$(dirname "$0")/.." && pwd)
self="$root/scripts/webdeps.sh"
checks="$root/cmake/webdeps-checks.cmake"
cache_root=${DORVEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dorvel/web}
apt_dir=/etc/apt
mode=libs
case "${1:-}" in
  "") ;;
  --browser) mode=browser ;;
  --deb-src-for) mode=debsrc; apt_dir=${2:-/etc/apt} ;;
  *) echo "usage: $0 [--browser | --deb-src-for DIR]" >&2; exit 2 ;;
esac

say() { echo "webdeps: $*" >&2; }
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

# Installs the Debian packages that are missing. Another build may hold the dpkg lock: wait for it.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}" >&2
}

# True when some enabled apt source already has deb-src entries (one-line or deb822 format).
have_deb_src() {
  local f
  for f in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do
    [ -f "$f" ] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done
  for f in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -Eiq '^Types:.*[[:space:]]deb-src([[:space:]]|$)' "$f" && return 0
  done
  return 1
}

# Prints deb-src entries (deb822) for the Debian archive entries of the machine's apt sources: the
# same URIs, suites, components and keys, so source packages come from the archive the binaries do.
debian_deb_src() {
  local f line stanza types uris
  for f in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    stanza=() types= uris=
    while IFS= read -r line || [ -n "$line" ]; do
      if [ -z "${line//[[:space:]]/}" ]; then
        emit_stanza
        stanza=() types= uris=
        continue
      fi
      case "$line" in
        '#'*) ;;
        [Tt]ypes:*) types=${line#*:} ;;
        [Ee]nabled:*) stanza+=("$line") ;;
        [Uu][Rr][Ii]s:*) uris=${line#*:}; stanza+=("$line") ;;
        *) stanza+=("$line") ;;
      esac
    done < "$f"
    emit_stanza
  done
  for f in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's,^[[:space:]]*deb[[:space:]]+((\[[^]]*\][[:space:]]+)?[^[:space:]]+/debian/?[[:space:]].*)$,deb-src \1,p' "$f" |
      while read -r _ rest; do one_line_to_deb822 $rest; done
  done
}
emit_stanza() {
  [ ${#stanza[@]} -gt 0 ] || return 0
  [[ " $types " =~ [[:space:]]deb[[:space:]] ]] || return 0
  [[ "$uris " =~ /debian(/|[[:space:]]) ]] || return 0
  printf 'Types: deb-src\n'
  printf '%s\n' "${stanza[@]}"
  printf '\n'
}
# "[opts] URI suite components..." from a sources.list line, as a deb822 stanza.
one_line_to_deb822() {
  local signed=
  if [[ "$1" == \[* ]]; then
    local opts=
    while [ $# -gt 0 ]; do opts+=" $1"; [[ "$1" == *\] ]] && { shift; break; }; shift; done
    [[ "$opts" =~ signed-by=([^][:space:]]+) ]] && signed=${BASH_REMATCH[1]}
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' "$1" "$2" "${*:3}"
  [ -n "$signed" ] && printf 'Signed-By: %s\n' "$signed"
  printf '\n'
}

ensure_deb_src() {
  local added=0
  if ! have_deb_src; then
    local entries
    entries=$(debian_deb_src)
    if [ -z "$entries" ]; then
      say "no Debian archive among the apt sources: cannot add a deb-src entry"
      exit 1
    fi
    say "adding deb-src entries for the Debian archive (/etc/apt/sources.list.d/dorvel-deb-src.sources)"
    printf '%s\n' "$entries" | $sudo tee /etc/apt/sources.list.d/dorvel-deb-src.sources >/dev/null
    added=1
  fi
  if [ $added -eq 1 ] || ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
    $sudo apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  fi
}

if [ $mode = debsrc ]; then
  have_deb_src && exit 0
  debian_deb_src
  exit 0
fi

export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

if [ $mode = browser ]; then
  need_packages chromium
  # Any node of version 18 or later drives it; Debian's serves where the machine has none.
  command -v npm >/dev/null || need_packages nodejs npm
  lock="$root/tests/web/package-lock.json"
  key=node-$(cat "$root/tests/web/package.json" "$lock" | sha256sum | cut -c1-12)
  dir="$cache_root/$key"
  if [ ! -f "$dir/.complete" ]; then
    mkdir -p "$cache_root"
    exec 9>"$cache_root/.lock"
    flock 9
    if [ ! -f "$dir/.complete" ]; then
      rm -rf "$dir"
      mkdir -p "$dir"
      cp "$root/tests/web/package.json" "$lock" "$dir/"
      # puppeteer-core drives a browser that is already installed and never downloads one; the
      # install scripts stay off all the same.
      (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund >&2)
      touch "$dir/.complete"
    fi
  fi
  echo "$dir/node_modules"
  exit 0
fi

# ---- recipe: everything from here on names the cache folder ----
need_packages emscripten cmake ninja-build dpkg-dev xz-utils

emscripten_deb=$(dpkg-query -W -f='${Version}' emscripten)
recipe=$(sed -n '/^# ---- recipe:/,$p' "$self" | cat - "$checks" | sha256sum | cut -c1-12)
key="sdl2-$sdl2_version-mixer-$mixer_version-zlib-$zlib_version-png-$png_version-emscripten-${emscripten_deb//[^A-Za-z0-9.+-]/_}-$recipe"
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
say "waiting for the cache's lock" ; flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

start=$(date +%s)
work="$cache_root/.build-$key"
# Under the lock no other build runs: any build folder left is from a run that was stopped.
rm -rf "$prefix" "$cache_root"/.build-*
mkdir -p "$work"

ensure_deb_src
say "fetching the source packages libsdl2, libsdl2-mixer, zlib and libpng1.6"
(cd "$work" && apt-get source --download-only libsdl2 libsdl2-mixer zlib libpng1.6 >&2)
for dsc in "$work"/*.dsc; do
  (cd "$work" && dpkg-source --no-check -x "$(basename "$dsc")" >&2)
done
sdl2_src=$(echo "$work"/libsdl2-"$sdl2_version"*/)
mixer_src=$(echo "$work"/libsdl2-mixer-"$mixer_version"*/)
zlib_src=$(echo "$work"/zlib-"$zlib_version"*/)
png_src=$(echo "$work"/libpng1.6-"$png_version"*/)
if [ ! -f "$sdl2_src/CMakeLists.txt" ] || [ ! -f "$mixer_src/CMakeLists.txt" ] ||
   [ ! -f "$zlib_src/CMakeLists.txt" ] || [ ! -f "$png_src/CMakeLists.txt" ]; then
  say "the archive did not give SDL2 $sdl2_version, SDL2_mixer $mixer_version, zlib $zlib_version and libpng $png_version; it has:"
  ls "$work" >&2
  exit 1
fi

# SDL2's configure runs ~160 checks, each building a wasm program; their results are preloaded when
# this emscripten is the one they were taken with.
preload=()
if grep -q "DORVEL_WEBDEPS_CHECKS_EMSCRIPTEN \"$(cat /usr/share/emscripten/emscripten-version.txt)\"" "$checks"; then
  preload=(-C "$checks")
else
  say "emscripten $(cat /usr/share/emscripten/emscripten-version.txt) is not the one the check results were taken with: running the checks"
fi

t0=$(date +%s)
emcmake cmake "${preload[@]}" -S "$sdl2_src" -B "$work/sdl2-build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >&2
t1=$(date +%s)
cmake --build "$work/sdl2-build" -j "$jobs" >&2
cmake --install "$work/sdl2-build" >&2
t2=$(date +%s)

# The mixer: WAV and OGG Vorbis (its bundled stb_vorbis) only.
emcmake cmake -S "$mixer_src" -B "$work/mixer-build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
  -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON >&2
cmake --build "$work/mixer-build" -j "$jobs" >&2
cmake --install "$work/mixer-build" >&2
t3=$(date +%s)

# zlib: its own configure script, static. (Its CMakeLists wants win32/zlib1.rc, which Debian's
# source leaves out, and makes a shared and a static libz that collide under emscripten.)
(cd "$zlib_src" && emconfigure ./configure --static --prefix="$prefix" >&2 &&
  emmake make -j "$jobs" libz.a >&2 && emmake make install >&2)
t4=$(date +%s)

# libpng: static, no programs, tests or assembler paths, against that zlib.
emcmake cmake -S "$png_src" -B "$work/png-build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >&2
cmake --build "$work/png-build" -j "$jobs" >&2
cmake --install "$work/png-build" >&2
t5=$(date +%s)

{
  echo "SDL2, SDL2_mixer, zlib and libpng for the web, built by scripts/webdeps.sh"
  echo "sources: $(cd "$work" && ls ./*.dsc | sed 's,^\./,,' | tr '\n' ' ')"
  echo "emscripten: $emscripten_deb"
  echo "preloaded configure checks: $([ ${#preload[@]} -gt 0 ] && echo yes || echo no)"
  echo "seconds: sdl2 configure $((t1 - t0)), sdl2 build $((t2 - t1)), mixer $((t3 - t2)), zlib $((t4 - t3)), libpng $((t5 - t4)), all $((t5 - start))"
  for a in "$prefix"/lib/*.a; do [ -L "$a" ] || echo "size: $(basename "$a") $(stat -c %s "$a")"; done
} > "$prefix/BUILDINFO"
cat "$prefix/BUILDINFO" >&2
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
