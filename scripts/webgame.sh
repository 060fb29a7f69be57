#!/usr/bin/env bash
# Builds the game for the browser: configures WEB-BUILD with emscripten (emcmake) against the
# libraries scripts/webdeps.sh builds, and builds it; the site lands in WEB-BUILD/site. The archives
# and the pre-rendered tunes come from NATIVE-BUILD (cmake --build NATIVE-BUILD --target game
# webmusic, configured with -DDORVEL_WEB_MUSIC=ON). The last line of stdout is the site folder.
# Usage: scripts/webgame.sh [NATIVE-BUILD [WEB-BUILD]]   (default: build and build-web in the source)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "${1:-$root/build}" && pwd)
web=${2:-$root/build-web}

prefix=$("$root/scripts/webdeps.sh" | tail -n 1)
# Debian's emscripten runs its JavaScript tools with node, which finds their modules only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Configured every time (a second or two): a new library prefix or native folder is taken up at once.
emcmake cmake -S "$root" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DDORVEL_NATIVE_BUILD="$native" \
  "${launcher[@]}" >&2
cmake --build "$web" -j "$(nproc)" >&2
echo "$web/site"
