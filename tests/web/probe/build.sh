#!/usr/bin/env bash
# Builds the web library probe into OUTDIR: probe.js, probe.wasm, index.html, and the OGG fixture it
# embeds (1.5 s of tone tagged LOOPSTART=0, LOOPLENGTH=44100). The compile and link flags here are
# the ones the game's web build needs with Debian's emscripten and scripts/webdeps.sh's libraries.
# Usage: build.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$("$here/../../../scripts/webdeps.sh" | tail -n 1)
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

sox -n -r 44100 -c 2 -b 16 "$out/tone.wav" synth 1.5 sine 440 vol 0.5
oggenc -Q -c LOOPSTART=0 -c LOOPLENGTH=44100 -o "$out/probe.ogg" "$out/tone.wav"
rm "$out/tone.wav"

# SDL2's headers before everything: emscripten's sysroot has SDL 1's in include/SDL.
cxxflags=(-std=c++20 -O2 -fexceptions -isystem "$prefix/include/SDL2" -isystem "$prefix/include")
# The libraries by path: -lSDL2_mixer, -lpng or -lz would ask for emscripten's own ports, which the
# frozen cache cannot build. USE_SDL=0 keeps emscripten's JavaScript SDL 1 out, so nothing can bind to it. SDL2's
# audio calls two JavaScript helpers that emscripten includes only for its own port; they are named
# in a file because their names begin with $, which CMake's escaping mangles on a command line.
ldflags=(-O2 -fexceptions -sALLOW_MEMORY_GROWTH=1 -sUSE_SDL=0
         "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@$here/../../../cmake/web-sdl2-jsfuncs.json")
em++ "${cxxflags[@]}" -c "$here/probe.cpp" -o "$out/probe.o"
em++ "$out/probe.o" "$prefix/lib/libSDL2_mixer.a" "$prefix/lib/libSDL2.a" "$prefix/lib/libpng16.a" \
  "$prefix/lib/libz.a" "${ldflags[@]}" \
  --embed-file "$out/probe.ogg@/probe.ogg" -o "$out/probe.js"
cp "$here/index.html" "$out/index.html"
