// The level run: the title flash, scrolling, spawning and the level's exits.
#pragma once

#include <cstdint>

extern int32_t scrollx;
extern int32_t lastspawn;
extern bool crashed;
extern bool finished;

void levelstart();
void levelrun();
