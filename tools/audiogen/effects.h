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
// played centred on both channels, in LUFS.
struct effectrole {
    const char* name;
    const char* role;
    double target;
    heardfrom from;
};
inline constexpr std::array<effectrole, 5> effectroles{{
    {"Bonggg.wav", "jump", -13.0, heardfrom::rider},         // heard on every jump: clear, a little over the music
    {"hurt3.wav", "hurt", -10.5, heardfrom::rider},          // a warning: must read over any passage of the music
    {"hurt1.wav", "squash", -11.0, heardfrom::obstacle},     // a reward: just as clear
    {"BigBoom.wav", "menu click", -12.5, heardfrom::menu},   // over the menu music, not startling
    {"giggle.wav", "hidden code", -12.5, heardfrom::menu},
}};

// The role of the effect of that archive member name; std::invalid_argument if it has none.
const effectrole& roleof(std::string_view name);

struct wavefile {
    std::string name;
    std::vector<uint8_t> bytes;  // a complete WAV file
};

// The limiter ceiling of every effect, in dBFS: no sample of an effect goes above it.
inline constexpr double effectceilingdb = -1.5;

// Every effect as a 22 050 Hz 16-bit mono WAV, under its archive member name.
std::vector<wavefile> makeeffects();

} // namespace audiogen
