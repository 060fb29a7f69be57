// The level run: the title flash, scrolling, spawning, and how a frame leaves the level (the shell
// decides what comes after it).
#pragma once

#include <cstdint>

extern int32_t scrollx;
extern int32_t lastspawn;
extern bool crashed;
extern bool finished;

// How a frame of the level run ended, tested in this order: Esc held (the level is abandoned), the
// rider crashed, the rider rode off after the end of the level; `goeson` when none of them.
enum class tlevelend { goeson, abandoned, crashed, finished };

// The start of a level: resets the level's state, flashes the level's title and builds its world;
// the screen is left black, ready for the first frame.
void levelsetup();
// One frame of the level: updates, spawns, draws and presents it, and says whether it left the level.
tlevelend levelframe();
