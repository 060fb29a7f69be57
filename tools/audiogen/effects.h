// The game's five sound effects, synthesised from scratch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audiogen/synth.h"

namespace audiogen {

signal boing();      // the rider's jump: a springy, rising, wobbling twang
signal ouch();       // the rider hurt: a thud, a crunch and a short falling "ow"
signal splat();      // an obstacle squashed: a wet, squelchy splat
signal boom();       // a menu click: a short punchy boom
signal giggle();     // the hidden code: a few "hee-hee" syllables

struct wavefile {
    std::string name;
    std::vector<uint8_t> bytes;  // a complete WAV file
};

// Peak level of every effect, in dBFS, safely below the -1 dBFS ceiling.
inline constexpr double effectpeakdb = -1.5;

// Every effect as a 22 050 Hz 16-bit mono WAV, under its archive member name.
std::vector<wavefile> makeeffects();

} // namespace audiogen
