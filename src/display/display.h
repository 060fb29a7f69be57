// The display device and the TSprite record that describes every drawable picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/surface.h"

namespace plat {
struct Window;
}

// One drawable surface and the source its pixels can be rebuilt from. Records are plain values:
// copies share the surface (as `chosen` and the rider share the rider table's pictures).
struct TSprite {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t kind = 0;          // 0 none, 2/3 raw rows in a file, 4 PCX member of an archive
    std::string filename;      // archive (kind 4) or raw pixel file (kinds 2, 3)
    int32_t fileoffset = 0;
    int32_t filesize = 0;
    std::shared_ptr<plat::Surface> surface;   // none while the record is empty
    std::shared_ptr<plat::Surface> surface2;  // the same surface, as the second interface names it
};

extern TSprite primary;     // the visible surface (windowed: the drawing surface that flip copies)
extern TSprite backbuffer;  // every frame is drawn here
extern bool fullscreen;
extern bool displayopen;
extern int32_t bitsperpixel;
extern plat::Window* displaywindow;                // the window given to initdisplay
extern std::unique_ptr<plat::Palette> hwpalette;   // the hardware palette; none until a full-screen set-up

bool initdisplay(plat::Window* window, int32_t width, int32_t height, int32_t bpp, uint8_t backbuffers,
                 bool fullscreenmode);
void closedisplay();
void flip();
// Works with or without an open display: surfaces live in system memory. A width or height of 0 or
// less (or a size too large to allocate) leaves the record without a surface.
void createsprite(TSprite& sprite, int32_t width, int32_t height, bool systemmemory);
// Empties records first[0] … first[lastindex]; a last index below 0 does nothing.
void freesprites(TSprite* first, int32_t lastindex);

// Module start-up: 8-bit pixel routines and `closedisplay` registered as an exit routine.
void initdisplaymodule();
