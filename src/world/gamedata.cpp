// The game's constant tables, shared globals and picture slots; loading every game picture from the
// main archive and replacing the full-screen picture.
#include "world/gamedata.h"

#include "archive/stuff.h"

int32_t framecount = 0;

std::array<tPlayerInfo, 3> riderinfo = {{
    {tPlayerImage{}, 9, 4, 1},   // yorv
    {tPlayerImage{}, 10, 4, 0},  // zalik
    {tPlayerImage{}, 9, 6, 0},   // wezz
}};

// Centres on the rider-choice screen: record 2 is drawn at the first point, record 1 at the second.
const std::array<tpoint, 3> riderpos = {{{300, 220}, {100, 220}, {520, 220}}};
const tpoint buttonpos = {320, 420};
const tpoint cancelpos = {320, 240};

const tLevelInfo levels[3] = {
    {"level1.pcx", "wall.pcx", 10000, 130, &levels[1]},
    {"level2.pcx", "grate.pcx", 15000, 90, &levels[2]},
    {"level3.pcx", "back3.pcx", 20000, 70, nullptr},
};

tLevelInfo level{};
tPlayerInfo chosen{};
bool secretmode = false;
tpalette savedpalette{};

TSprite background, altpicture, cursor, quitquestion, track, scenery, damagebar, progressbar;
std::array<TSprite, 2> quitbutton, godbutton, sorrybutton, vrellimages;
std::array<TSprite, 3> fanimages;
std::array<TSprite, 4> papaimages;
std::array<TSprite, 5> quorbinimages;
std::array<TSprite, 6> trashimages;

namespace {

// "fan" 3 -> "fan3.pcx": picture n of a slot comes from the member numbered n.
std::string picname(const char* stem, int n) { return stem + std::to_string(n) + ".pcx"; }

constexpr bool sysmem = true;
constexpr bool videomem = false;

} // namespace

void loadassets() {
    level = levels[0];
    stuff->loadpcx(track, "track.pcx", videomem);
    createsprite(scenery, 640, 480, videomem);
    for (int n = 1; n <= 6; ++n) {
        stuff->loadpcx(riderinfo[1].images[n - 1], picname("zalik", n), videomem);
        stuff->loadpcx(riderinfo[0].images[n - 1], picname("yorv", n), videomem);
        stuff->loadpcx(riderinfo[2].images[n - 1], picname("wezz", n), videomem);
        stuff->loadpcx(trashimages[n - 1], picname("trash", n), videomem);
    }
    // One palette serves every picture from here on: the sixth trash picture's.
    savedpalette = palette;
    for (int n = 1; n <= 3; ++n)
        stuff->loadpcx(fanimages[n - 1], picname("fan", n), videomem);
    for (int n = 1; n <= 2; ++n) {
        stuff->loadpcx(vrellimages[n - 1], picname("vrell", n), videomem);
        stuff->loadpcx(quitbutton[n - 1], picname("quit", n), sysmem);
        stuff->loadpcx(godbutton[n - 1], picname("god", n), sysmem);
        stuff->loadpcx(sorrybutton[n - 1], picname("sorry", n), sysmem);
    }
    for (int n = 1; n <= 4; ++n)
        stuff->loadpcx(papaimages[n - 1], picname("papa", n), videomem);
    for (int n = 1; n <= 5; ++n)
        stuff->loadpcx(quorbinimages[n - 1], picname("quorbin", n), videomem);
    stuff->loadpcx(damagebar, "damage.pcx", sysmem);
    stuff->loadpcx(progressbar, "progress.pcx", sysmem);
    stuff->loadpcx(quitquestion, "rlyquit.pcx", sysmem);
    stuff->loadpcx(cursor, "cursor1.pcx", sysmem);
}

void showpicture(const std::string& name) { stuff->loadpcxinto(background, name); }
