#!/usr/bin/env bash
# The whole game's figures from the shipped recorded run, in one run: --timedemo (unpaced, as fast as
# frames can be made and shown) and --play (paced at 60 frames a second), each as CPU milliseconds a
# frame. The paced figure is the process's CPU time over the run's frames, start-up included.
# usage: bench/replay/wholegame.sh [BUILD] [game options...]
#   under X: SDL_VIDEODRIVER=x11 DISPLAY=:99 bench/replay/wholegame.sh build --fullscreen
#   SDL's dummy video driver never paces, so there both runs go as fast as they can.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
run="$root/bench/replay/threelevels.dvr"
cd "$build/game"

line=$("$build/dorvel" --timedemo="$run" "$@")
echo "$line"
frames=$(echo "$line" | sed -n 's/^timedemo: \([0-9]*\) frames.*/\1/p')

TIMEFORMAT='%U %S %R'
times=$( { time "$build/dorvel" --play="$run" "$@" >/dev/null 2>&1; } 2>&1 )
echo "$times" | awk -v n="$frames" '{ printf "paced:    %d frames, %.2f s, %.3f ms CPU a frame\n", n, $3, ($1 + $2) * 1000 / n }'
