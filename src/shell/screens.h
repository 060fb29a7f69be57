// The screens: state procedures run once per frame by the idle loop, the menus and the level's two,
// which play the world's level run and act on how it ends.
#pragma once

#include <cstdint>

#include "world/gamedata.h"

using tstateproc = void (*)();

extern tstateproc state;  // the current screen; nullptr runs no frame

void intro();
void title();
void enterchoice();
void choice();
void drawrider(tPlayerInfo rider, tpoint centre);
void enterquit();
void quitscreen();
void ending();
// A level: levelstart runs once per level (the title, the world, the first frame), levelrun once per
// frame; after a frame that leaves the level they open the rider choice, the ending or the next level.
void levelstart();
void levelrun();
// The game's cursor at the mouse position.
void drawcursor();
