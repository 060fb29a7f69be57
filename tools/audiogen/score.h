// Helpers for writing music as text: note names, chord symbols, melodies and rhythm patterns.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "audiogen/midi.h"

namespace audiogen {

inline constexpr uint32_t ppq = 480;              // ticks per quarter note
inline constexpr uint32_t step = ppq / 4;         // one sixteenth note
inline constexpr uint32_t barticks = 16 * step;   // one 4/4 bar

// MIDI key of a note name such as "C4" (60), "A#3", "Bb5"; std::invalid_argument if malformed.
int keyof(std::string_view name);

// A chord: its root pitch class (0 = C) and the intervals of its tones above the root.
struct chord {
    int root = 0;
    std::vector<int> intervals;
};

// Chord symbols: root, optional # or b, then "", "m", "7", "m7", "maj7", "m7b5", "dim", "sus4".
chord chordof(std::string_view symbol);

// The chord's tones placed in the octave [low, low + 12), sorted upwards.
std::vector<int> voicing(const chord& c, int low);

// A fixed, repeatable velocity offset in [-spread, spread] for a note of `key` at `tick`: repeated
// bars are not stamped out, and the same arguments always give the same offset.
int variation(uint32_t tick, int key, int spread);

// Writes a melody starting at `at`. Tokens separated by spaces: "E5:2" (key and length in
// sixteenths), "r:4" (a rest); a trailing '>' accents the note. Notes sound for `gate` of their
// length. Returns the length in ticks; std::invalid_argument if it is not `bars` whole bars.
uint32_t melody(midi::track& t, int channel, uint32_t at, std::string_view text, int velocity, int bars,
                double gate = 0.9, int transpose = 0);

// Writes one bar of a rhythm pattern over a chord: 16 characters, one per sixteenth (spaces are
// ignored). 'R' root, 'O' root an octave up, '3' '5' '7' chord tones above the root (the octave
// where the chord has no seventh), all in the octave starting at `low`; 'x' the whole chord voiced
// from `low`; 'a' to 'f' the voiced tones from the lowest up (beyond the chord's size they repeat an
// octave higher); 'p' an approach note, a semitone under the root of `next` (the fifth when there is
// no next chord); '-' holds the previous note; '.' is silence. Upper-case 'X' accents the chord.
// With a `second` chord the second half of the bar (from the ninth step) is played over it.
void pattern(midi::track& t, int channel, uint32_t at, const chord& c, std::string_view text, int low,
             int velocity, double gate = 0.85, const chord* second = nullptr, const chord* next = nullptr);

// Vibrato on every note of `channel` in `t` that lasts at least `minlength` ticks: from a third of
// the way into the note a sine of `depth` semitones at `hz` (under the tempo `bpm`) fades in, made
// of pitch-bend events (at the default bend range of two semitones) every 20 ms; the bend returns
// to the centre when the note ends.
void vibrato(midi::track& t, int channel, uint32_t minlength, double bpm, double hz = 5.5, double depth = 0.25);

// An echo: every note of `from` on `channel` again on `tochannel` of `to`, `delay` ticks later and at
// `scale` of its velocity. In a loop of `loop` ticks, notes pushed past its end come round to its
// start and notes crossing it are cut there, so the echo runs on seamlessly at every restart.
void echo(const midi::track& from, int channel, midi::track& to, int tochannel, uint32_t delay, double scale,
          uint32_t loop);

// One bar of a drum line on channel 10: 'X' accent, 'x' normal, 'o' ghost note, '.' silence; every
// hit gets its fixed velocity variation.
void drums(midi::track& t, uint32_t at, int key, std::string_view text, int velocity);

} // namespace audiogen
