#!/usr/bin/env bash
# music_check.sh must pass a good tune and reject each fault on its own: tiny OGG fixtures made with
# sox and oggenc, one fault each, and the message each must give.
# Usage: music_check_test.sh MUSIC-CHECK
set -uo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name | sox output options | sox effects | oggenc comments | expected samples | message ("" passes)
cases=(
  "good|-c 2 -r 44100|synth 1 sine 440 vol 0.4|LOOPSTART=0 LOOPLENGTH=44100|44100.4|"
  "tag just within a sample|-c 2 -r 44100|synth 1 sine 440 vol 0.4|LOOPSTART=0 LOOPLENGTH=44100|44100.9|"
  "tag just past a sample|-c 2 -r 44100|synth 1 sine 440 vol 0.4|LOOPSTART=0 LOOPLENGTH=44100|44101.2|not within one sample"
  "no LOOPSTART|-c 2 -r 44100|synth 1 sine 440 vol 0.4|LOOPLENGTH=44100|44100|LOOPSTART is ''"
  "LOOPSTART not 0|-c 2 -r 44100|synth 1 sine 440 vol 0.4|LOOPSTART=10 LOOPLENGTH=44100|44100|LOOPSTART is '10'"
  "LOOPLENGTH not a count|-c 2 -r 44100|synth 1 sine 440 vol 0.4|LOOPSTART=0 LOOPLENGTH=1.0s|44100|not a sample count"
  "tail not cut|-c 2 -r 44100|synth 1.5 sine 440 vol 0.4|LOOPSTART=0 LOOPLENGTH=44100|44100|decodes to 66150 samples"
  "silent|-c 2 -r 44100|synth 1 sine 440 vol 0|LOOPSTART=0 LOOPLENGTH=44100|44100|silent"
  "rendered at the default gain|-c 2 -r 44100|synth 1 sine 440 vol 0.15|LOOPSTART=0 LOOPLENGTH=44100|44100|far too quiet"
  "loud, peaks near full scale twice|-c 2 -r 44100|synth 1 square 440|LOOPSTART=0 LOOPLENGTH=44100|44100|"
  "clipped|-c 2 -r 44100|synth 1 sine 440 gain 6|LOOPSTART=0 LOOPLENGTH=44100|44100|clipped"
  "mono|-c 1 -r 44100|synth 1 sine 440 vol 0.4|LOOPSTART=0 LOOPLENGTH=44100|44100|1 channels"
  "48 kHz|-c 2 -r 48000|synth 1 sine 440 vol 0.4|LOOPSTART=0 LOOPLENGTH=48000|48000|rate 48000"
)

failed=0 passed=0
run() {  # name file expected message
  local out
  out=$("$check" "$3" "$2" 2>&1)
  local rc=$?
  if [ -z "$4" ] && [ $rc -eq 0 ]; then passed=$((passed + 1)); return; fi
  if [ -n "$4" ] && [ $rc -ne 0 ] && grep -qF -- "$4" <<<"$out"; then passed=$((passed + 1)); return; fi
  echo "FAIL: $1: exit $rc, wanted ${4:-a pass}; said: $out"
  failed=$((failed + 1))
}

for c in "${cases[@]}"; do
  IFS='|' read -r name format effects tags expected message <<<"$c"
  file="$tmp/${name// /-}.ogg"
  if ! sox -n -b 16 $format "$tmp/in.wav" $effects 2>"$tmp/sox.log"; then
    echo "FAIL: $name: sox could not make the fixture: $(cat "$tmp/sox.log")"
    failed=$((failed + 1))
    continue
  fi
  comments=()
  for t in $tags; do comments+=(-c "$t"); done
  oggenc -Q "${comments[@]}" -o "$file" "$tmp/in.wav"
  run "$name" "$file" "$expected" "$message"
done

# Files that are no OGG Vorbis stream at all.
run "missing file" "$tmp/none.ogg" 44100 "missing or empty"
sox -n -c 2 -r 44100 -b 16 "$tmp/plain.wav" synth 1 sine 440 vol 0.4
cp "$tmp/plain.wav" "$tmp/wave.ogg"
run "a WAV named .ogg" "$tmp/wave.ogg" 44100 "not take it as a valid OGG Vorbis stream"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
