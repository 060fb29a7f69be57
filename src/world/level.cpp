// The level run: levelsetup flashes the title and builds the world; levelframe plays one frame of it.
#include "world/level.h"

#include "archive/stuff.h"
#include "display/blit.h"
#include "display/palette.h"
#include "world/gamedata.h"
#include "world/keys.h"
#include "world/objects.h"
#include "world/obstacles.h"
#include "world/player.h"
#include "world/seams.h"

int32_t scrollx = 0;
int32_t lastspawn = 0;
bool crashed = false;
bool finished = false;

namespace {
constexpr int32_t screenwidth = 640;
constexpr int32_t trackline = 360;   // top of the track picture
constexpr int32_t spawnahead = 720;  // an obstacle's centre starts 80 px beyond the right edge
constexpr int32_t trashahead = 800;  // a trash's 160 px beyond
constexpr int32_t spawngap = 200;    // spawns lie more than this many pixels of scrolling apart
constexpr int32_t spawnstop = 900;   // no spawns in the last stretch of a level
constexpr int32_t titleflashes = 3;

void spawn() {
    // The chance is drawn every frame; the kind only when an obstacle is really placed.
    if (worldio::random(level.rarity) != 0)
        return;
    if (!(lastspawn + spawngap < scrollx && scrollx < level.length - spawnstop))
        return;
    std::unique_ptr<tobj> o;
    switch (worldio::random(4)) {
    case 0: o = std::make_unique<tVrell>(scrollx + spawnahead, 330); break;
    case 1: o = std::make_unique<tFan>(scrollx + spawnahead, 310); break;
    case 2: o = std::make_unique<tQuorbin>(scrollx + spawnahead, 290); break;
    default: o = std::make_unique<tTrash>(scrollx + trashahead, 350); break;
    }
    objects->addfirst(std::move(o));
    lastspawn = scrollx;
}
} // namespace

void levelsetup() {
    finished = false;
    scrollx = 0;
    lastspawn = 0;
    fadeout(savedpalette);
    showpicture(level.titlepic);
    drawsprite(backbuffer, 0, 0, background, false, 0);
    flip();
    for (int32_t i = 0; i < titleflashes; ++i) {
        fadein(savedpalette);
        fadeout(savedpalette);
    }
    fadein(savedpalette);
    crashed = false;
    fadeout(savedpalette);

    objects->clear();
    objects->add(std::make_unique<tPlayer>(chosen));
    stuff->loadpcxinto(scenery, level.scenerypic);
}

tlevelend levelframe() {
    objects->calcall();
    objects->purge();
    spawn();

    // Scenery at half speed repeats every 1280 px of scrolling, the track at full speed every 640.
    const int32_t s = (scrollx / 2) % screenwidth;
    drawsprite(backbuffer, -s, 0, scenery, false, 0);
    drawsprite(backbuffer, screenwidth - s, 0, scenery, false, 0);
    const int32_t t = scrollx % screenwidth;
    drawsprite(backbuffer, -t, trackline, track, false, 1);
    drawsprite(backbuffer, screenwidth - t, trackline, track, false, 1);

    objects->drawall();
    flip();

    if (worldio::keyheld(VK_ESCAPE))
        return tlevelend::abandoned;
    if (crashed)
        return tlevelend::crashed;
    if (finished)
        return tlevelend::finished;
    return tlevelend::goeson;
}
