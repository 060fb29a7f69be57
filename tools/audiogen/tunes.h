// The game's two pieces of music, composed as General MIDI scores.
#pragma once

#include <cstdint>
#include <vector>

namespace audiogen {

// "mid.mid": the main tune, an upbeat night-time city ride in A minor at 140 bpm.
std::vector<uint8_t> maintune();

// "glimmet.mid": the hidden mode's tune, sparkly and mysterious, in D minor at 104 bpm.
std::vector<uint8_t> glimmettune();

} // namespace audiogen
