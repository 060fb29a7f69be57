// The game's constant tables, shared globals, picture slots and the routines that fill them: what the
// world reads, and the shell sets up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/display.h"
#include "display/palette.h"

extern int32_t framecount;  // incremented before each frame of the current screen

using tPlayerImage = std::array<TSprite, 6>;  // pictures 1 … 6 at indices 0 … 5

struct tPlayerInfo {
    tPlayerImage images;
    int32_t jumpstrength;
    int32_t health;
    int32_t bonus;
};

struct tLevelInfo {
    std::string titlepic;
    std::string scenerypic;
    int32_t length;
    int32_t rarity;
    const tLevelInfo* next;
};

struct tpoint {
    int32_t x, y;
};

extern std::array<tPlayerInfo, 3> riderinfo;        // records 1 … 3 at indices 0 … 2
extern const std::array<tpoint, 3> riderpos;
extern const tpoint buttonpos;
extern const tpoint cancelpos;
extern const tLevelInfo levels[3];                   // the level chain; levels[0] is level 1

extern tLevelInfo level;    // the current level
extern tPlayerInfo chosen;  // the picked rider
extern bool secretmode;
extern tpalette savedpalette;

// Picture slots.
extern TSprite background, altpicture, cursor, quitquestion, track, scenery, damagebar, progressbar;
extern std::array<TSprite, 2> quitbutton, godbutton, sorrybutton, vrellimages;
extern std::array<TSprite, 3> fanimages;
extern std::array<TSprite, 4> papaimages;
extern std::array<TSprite, 5> quorbinimages;
extern std::array<TSprite, 6> trashimages;

void loadassets();
void showpicture(const std::string& name);
