#!/usr/bin/env bash
# Builds the atomic write's check (check.cpp with the game's atomicwrite.cpp and page.cpp) with
# emscripten into OUTDIR/check.js and check.wasm, to run under node on emscripten's file system.
# Usage: build.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
src=$here/../../../src
out=$(mkdir -p "$1" && cd "$1" && pwd)
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
em++ -std=c++20 -O2 -Wall -Wextra -fexceptions -I "$src" "$here/check.cpp" "$src/platform/core/atomicwrite.cpp" \
  "$src/platform/core/page.cpp" -o "$out/check.js"
