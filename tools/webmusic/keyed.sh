#!/usr/bin/env bash
# Lays out the pre-rendered tunes as the web build packages them: OUTDIR/<key>.ogg, where the key is
# the MIDI file's own (midilength --key: a hash of its bytes), which is how the game's player on the
# web finds the tune for the MIDI file it was given. OUTDIR is made afresh, so a tune whose MIDI file
# changed leaves no stale copy behind; OUTDIR.list says which key is which tune, one "KEY TUNE.ogg"
# line each, and is written last.
# Usage: keyed.sh MIDILENGTH-TOOL OUTDIR IN1.mid IN1.ogg [IN2.mid IN2.ogg ...]
set -euo pipefail
[ $# -ge 4 ] && [ $(($# % 2)) -eq 0 ] || { echo "usage: $0 MIDILENGTH-TOOL OUTDIR IN.mid IN.ogg..." >&2; exit 2; }
midilength=$1 out=$2
shift 2
rm -rf "$out" "$out.list"
mkdir -p "$out"
list=
while [ $# -gt 0 ]; do
  key=$("$midilength" --key "$1")
  if [ -e "$out/$key.ogg" ]; then
    echo "$0: $1 has the same key as an earlier tune ($key)" >&2
    exit 1
  fi
  cp "$2" "$out/$key.ogg"
  list+="$key $(basename "$2")"$'\n'
  shift 2
done
printf '%s' "$list" > "$out.list"
