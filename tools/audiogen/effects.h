// The game's five sound effects, synthesised from scratch.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audiogen/synth.h"

namespace audiogen {

signal boing();      // the rider's jump: a springy, rising, wobbling twang
signal ouch();       // the rider hurt: a thud, a crunch and a short falling "ow"
signal splat();      // an obstacle squashed: a wet, squelchy splat
signal boom();       // a menu click: a short punchy boom
signal giggle();     // the hidden code: a few "hee-hee" syllables

// Where the game plays an effect from, which sets its pan: at the rider's screen x (99 to 300, all
// left of centre), at a squashed obstacle's screen x + 50, or centred on a menu screen.
enum class heardfrom { rider, obstacle, menu };

// Every effect's loudness target by its role: the loudest 300 ms, K-weighted, as the effect sounds
// played centred on both channels, in LUFS; and the ceiling its samples are limited to, in dBFS.
// In play the jump, the hurt and the squash sound panned, which takes up to 3 dB off their
// loudness, and they are judged over their whole length: their targets here allow for both. The
// effects met most often in a fight (the squash) and on the menus (the click) get a lower ceiling,
// so that their sum with a loud passage of the music rarely reaches the mix's limiter.
struct effectrole {
    const char* name;
    const char* role;
    double target;
    heardfrom from;
    double ceilingdb;
};
inline constexpr std::array<effectrole, 5> effectroles{{
    {"Bonggg.wav", "jump", -10.0, heardfrom::rider, -3.0},       // heard on every jump: clear over the music
    {"hurt3.wav", "hurt", -8.4, heardfrom::rider, -2.0},        // a warning: must read over any passage of the music
    {"hurt1.wav", "squash", -8.2, heardfrom::obstacle, -4.0},   // a reward: just as clear
    {"BigBoom.wav", "menu click", -12.0, heardfrom::menu, -5.0}, // over the menu music, not startling
    {"giggle.wav", "hidden code", -12.0, heardfrom::menu, -3.0},
}};

// The role of the effect of that archive member name; std::invalid_argument if it has none.
const effectrole& roleof(std::string_view name);

struct wavefile {
    std::string name;
    std::vector<uint8_t> bytes;  // a complete WAV file
};

// The highest limiter ceiling of any effect, in dBFS: no sample of an effect goes above it.
inline constexpr double effectceilingdb = -1.5;

// Every effect as a 22 050 Hz 16-bit mono WAV, under its archive member name.
std::vector<wavefile> makeeffects();

} // namespace audiogen
