// Palettes, fades and the refill of lost surfaces.
#pragma once

#include <functional>

#include "display/display.h"

using tpalette = plat::PaletteEntries;

extern tpalette palette;       // the palette of the picture loaded last
extern tpalette shownpalette;  // the palette last given to the display

void setpalette(const tpalette& p);
// Called with the palette after every setpalette (each fade step included); none by default.
// For tools and tests that follow what the display is given.
void setpalettewatch(std::function<void(const tpalette&)> watch);
void fadeout(const tpalette& p);
void fadein(const tpalette& p);
void restoresprite(TSprite& sprite);
void reloadraw(TSprite& sprite);
void reloadpcx(TSprite& sprite);
