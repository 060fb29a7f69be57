// The CPU time the game has used, for the time demo's figures and the presentation's costs.
#pragma once

#include <cstdint>

namespace plat {

// Microseconds of CPU the game has used so far: the process's CPU time; in a browser's page, which
// has no process clock and runs the game on its one thread, the time spent in the game's loop.
uint64_t cpuus();

// In a page: the loop tells how long each of its calls took.
void addloopus(uint64_t us);

} // namespace plat
