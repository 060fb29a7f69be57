#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs missing Debian packages, configures and builds.
# Usage: scripts/setup.sh [run|test|package|site|web]  (test also installs what the tests need and
# builds everything, the game for the browser included; package builds the game and its archives,
# then the Debian package in build/; site builds the game for the browser: the libraries (scripts/webdeps.sh), the archives and the
# pre-rendered music in build/, the site in build-web/site (what ./run.sh --web serves); web builds
# that and every other web piece with its checks: the library probe and the browser's driver, checked
# by `ctest -R '^web\.'` in build/)
# Knows the packages of Debian 12 (bookworm) and Debian 13 (trixie). DORVEL_NATIVE_ONLY=1 leaves the
# browser's pieces and the fuzzers out of `test` (the Debian 13 check in scripts/debian13.sh).
set -euo pipefail
mode=${1:-run}
root=$(cd "$(dirname "$0")/.." && pwd)
nativeonly=${DORVEL_NATIVE_ONLY:-0}

# The release decides a few names: the sanitizers' runtime goes with the release's own clang.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case "$release" in
  bookworm) clangrt=libclang-rt-14-dev ;;
  trixie) clangrt=libclang-rt-19-dev ;;
  *) echo "setup: Debian 12 (bookworm) and 13 (trixie) are known; trying the packages of 13 on '$release'" >&2
     clangrt=libclang-rt-19-dev ;;
esac

# libfluidsynth3 is named although the mixer pulls it in on Debian 12: from Debian 13 on the mixer
# only recommends it, loads it when it plays MIDI, and without it plays no music at all. The pictures
# are drawn with DejaVu Sans Condensed, which is in fonts-dejavu-extra (Debian 13's fonts-dejavu-core
# no longer has it; without it the pictures come out in another font).
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-mixer-dev libfluidsynth3 libx11-dev
          libcairo2-dev fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35 timgm6mb-soundfont
          libcli11-dev help2man libpng-dev)
if [ "$mode" = test ] || [ "$mode" = package ]; then
  packages+=(dpkg-dev)
fi
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libsdl2-image-dev clang "$clangrt"
             xvfb openbox xdotool imagemagick x11-utils desktop-file-utils appstream man-db lintian
             fuse fusefat dosfstools acl)
  # The Debian 13 check makes its root with debootstrap (not inside that root itself).
  [ "$nativeonly" = 1 ] || packages+=(debootstrap)
fi
if [ "$mode" = site ] || [ "$mode" = web ] || { [ "$mode" = test ] && [ "$nativeonly" != 1 ]; }; then
  packages+=(fluidsynth sox vorbis-tools python3)
fi
if [ "$mode" = web ]; then
  packages+=(libgtest-dev libgmock-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build="$root/build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ "$mode" = test ]; then tests=ON; else tests=OFF; fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVEL_TESTS=$tests -DDORVEL_BENCH=$tests
elif [ "$mode" = test ] && grep -q 'DORVEL_TESTS:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake "$build" -DDORVEL_TESTS=ON -DDORVEL_BENCH=ON
fi
if [ "$mode" = site ]; then
  # The libraries for emscripten, built once per machine; then the archives, the tunes and the site.
  "$root/scripts/webdeps.sh" >/dev/null
  cmake "$build" -DDORVEL_WEB_GAME=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target website
elif [ "$mode" = web ]; then
  # The libraries for emscripten and the browser's driver, each built or installed once per machine.
  "$root/scripts/webdeps.sh" >/dev/null
  "$root/scripts/webdeps.sh" --browser >/dev/null
  cmake "$build" -DDORVEL_TESTS=ON -DDORVEL_WEB_MUSIC=ON -DDORVEL_WEB_PROBE=ON -DDORVEL_WEB_GAME=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target webmusic webprobe loopsamples website webatomicwrite
elif [ "$mode" = test ] && [ "$nativeonly" = 1 ]; then
  cmake --build "$build" -j "$(nproc)"
elif [ "$mode" = test ]; then
  # Every test includes the browser's: the libraries for emscripten and the browser's driver (each
  # built or installed once per machine), the game built for the browser, the probe and the music.
  "$root/scripts/webdeps.sh" >/dev/null
  "$root/scripts/webdeps.sh" --browser >/dev/null
  if ! grep -q 'DORVEL_WEB_GAME:BOOL=ON' "$build/CMakeCache.txt" || ! grep -q 'DORVEL_WEB_PROBE:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake "$build" -DDORVEL_WEB_MUSIC=ON -DDORVEL_WEB_PROBE=ON -DDORVEL_WEB_GAME=ON >/dev/null
  fi
  cmake --build "$build" -j "$(nproc)"
  # The fuzzers and their sanitizers need clang; they live in a build folder of their own.
  fuzzbuild="$build/fuzz"
  if [ ! -f "$fuzzbuild/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DDORVEL_FUZZ=ON -DDORVEL_TESTS=OFF -DDORVEL_BENCH=OFF
  elif ! grep -q 'fuzz/soak/CMakeFiles' "$fuzzbuild/build.ninja"; then
    # A folder configured before the sanitized soak program existed picks it up on a fresh configure.
    cmake "$fuzzbuild" >/dev/null
  fi
  # `fuzz` builds the libFuzzer targets and the sanitized soak program.
  cmake --build "$fuzzbuild" -j "$(nproc)" --target fuzz
elif [ "$mode" = package ]; then
  cmake --build "$build" -j "$(nproc)" --target package
else
  cmake --build "$build" -j "$(nproc)" --target game
fi
