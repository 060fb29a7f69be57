#!/usr/bin/env bash
# Checks one pre-rendered web tune with Debian's own decoders (ogginfo, vorbiscomment, oggdec, sox):
# a valid OGG Vorbis stream at 44100 Hz stereo; LOOPSTART=0 and LOOPLENGTH within one sample of the
# MIDI's length; decoded, exactly LOOPLENGTH samples long (the reverb tail cut off); neither silent
# nor clipped.
# Usage: music_check.sh EXPECTED-SAMPLES FILE.ogg   (EXPECTED-SAMPLES may have a fraction)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 EXPECTED-SAMPLES FILE.ogg" >&2; exit 2; }
expected=$1 ogg=$2
fail() { echo "FAIL: $ogg: $*" >&2; exit 1; }

[ -s "$ogg" ] || fail "missing or empty"
ogginfo "$ogg" >/dev/null 2>&1 || fail "ogginfo does not take it as a valid OGG Vorbis stream"
[ "$(soxi -r "$ogg")" = 44100 ] || fail "rate $(soxi -r "$ogg"), not 44100"
[ "$(soxi -c "$ogg")" = 2 ] || fail "$(soxi -c "$ogg") channels, not 2"

tags=$(vorbiscomment -l "$ogg")
loopstart=$(sed -n 's/^LOOPSTART=//p' <<<"$tags")
looplength=$(sed -n 's/^LOOPLENGTH=//p' <<<"$tags")
[ "$loopstart" = 0 ] || fail "LOOPSTART is '$loopstart', not 0"
[[ "$looplength" =~ ^[0-9]+$ ]] || fail "LOOPLENGTH is '$looplength', not a sample count"
awk -v a="$looplength" -v b="$expected" 'BEGIN { d = a - b; exit !(d <= 1 && d >= -1) }' ||
  fail "LOOPLENGTH $looplength is not within one sample of the MIDI's $expected"

bytes=$(oggdec -Q -R -o - "$ogg" | wc -c)
[ $((bytes % 4)) -eq 0 ] || fail "decodes to $bytes bytes, not whole stereo 16-bit frames"
[ $((bytes / 4)) -eq "$looplength" ] || fail "decodes to $((bytes / 4)) samples, LOOPLENGTH says $looplength"

# sox's statistics of the decoded signal: the peak and the RMS level in dBFS, and how many samples
# reach the peak. A render at a sane gain peaks below full scale; a clipped one sits at 0 dBFS with
# runs of samples there.
stats=$(sox "$ogg" -n stats 2>&1)
# The first figure after the name is the one for both channels together; sox writes large counts
# as 1.2k or 3.4M.
stat() {
  awk -v k="$1" 'index($0, k) == 1 {
    split(substr($0, length(k) + 1), f, " "); v = f[1]
    if (v ~ /k$/) v = v * 1000; else if (v ~ /M$/) v = v * 1000000
    print v }' <<<"$stats"
}
peak=$(stat "Pk lev dB") rms=$(stat "RMS lev dB") pkcount=$(stat "Pk count")
# The game's tunes rendered at SDL_mixer's gain peak near -6 dBFS with an RMS level near -24 dBFS;
# at FluidSynth's default gain they would be 15.6 dB lower (peak -22, RMS -40). The bounds sit
# between the two.
awk -v r="$rms" 'BEGIN { exit !(r > -32) }' || fail "RMS level $rms dBFS: silent or rendered at the wrong gain"
awk -v p="$peak" 'BEGIN { exit !(p > -14) }' || fail "peak $peak dBFS: far too quiet, rendered at the wrong gain"
awk -v p="$peak" -v n="$pkcount" 'BEGIN { exit !(p < -0.1 || n + 0 < 8) }' ||
  fail "peak $peak dBFS reached $pkcount times: clipped"
echo "ok: $ogg: LOOPLENGTH $looplength (MIDI $expected), peak $peak dBFS, RMS $rms dBFS"
