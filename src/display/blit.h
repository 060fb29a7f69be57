// Sprite blits with clipping and colour keys, and whole-surface fills.
#pragma once

#include <cstdint>

#include "display/display.h"

// keymode: 0 no key, 1 source key (colour 0 transparent), 2 destination key.
void drawsprite(TSprite& dest, int32_t x, int32_t y, TSprite& src, bool centred, uint8_t keymode);
void drawspritepart(TSprite& dest, int32_t x, int32_t y, TSprite& src, const plat::Rect& r, bool centred,
                    uint8_t keymode);
void clearsprite(TSprite& sprite, uint16_t colour);
