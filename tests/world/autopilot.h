// An autopilot for whole-game tests: it plays a level as a player would, holding Right and choosing
// each frame whether to press or hold the jump key, by looking ahead at the obstacles on the track.
#pragma once

#include <cstdint>
#include <vector>

namespace autopilot {

// The jump key to hold in the coming frame. Reads the rider (the last object), the obstacles and the
// level globals; changes nothing.
bool wantjump();

// The frames ahead that the look-ahead covers.
constexpr int32_t horizon = 160;

} // namespace autopilot
