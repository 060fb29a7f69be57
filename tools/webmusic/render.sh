#!/usr/bin/env bash
# Pre-renders one MIDI tune for the web build, where there is no FluidSynth: FluidSynth's own player
# with the game's soundfont, at the gain SDL_mixer gives its FluidSynth (1.2; the command's default
# 0.2 is about 6x quieter), cut to the MIDI's own length (the render goes on with the reverb's tail),
# encoded as OGG Vorbis whose LOOPSTART/LOOPLENGTH tags make SDL_mixer restart it where the MIDI
# player would.
# Usage: render.sh MIDILENGTH-TOOL SOUNDFONT IN.mid OUT.ogg
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 MIDILENGTH-TOOL SOUNDFONT IN.mid OUT.ogg" >&2; exit 2; }
midilength=$1 soundfont=$2 mid=$3 out=$4
rate=44100

samples=$("$midilength" "$mid" $rate)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fluidsynth -ni -q -g 1.2 -r $rate -F "$tmp/full.wav" "$soundfont" "$mid" >/dev/null
rendered=$(soxi -s "$tmp/full.wav")
if [ "$rendered" -lt "$samples" ]; then
  echo "$0: $mid rendered to $rendered samples, shorter than its $samples" >&2
  exit 1
fi
sox "$tmp/full.wav" "$tmp/tune.wav" trim 0 "${samples}s"
oggenc -Q -q 5 -c LOOPSTART=0 -c "LOOPLENGTH=$samples" -o "$tmp/tune.ogg" "$tmp/tune.wav"
mv "$tmp/tune.ogg" "$out"
