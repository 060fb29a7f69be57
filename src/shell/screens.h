// The menu screens: state procedures run once per frame by the idle loop.
#pragma once

#include "shell/gamedata.h"

void intro();
void title();
void enterchoice();
void choice();
void drawrider(tPlayerInfo rider, tpoint centre);
void enterquit();
void quitscreen();
void ending();
