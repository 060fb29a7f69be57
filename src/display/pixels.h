// Pixel and line primitives and the small integer and rectangle routines.
#pragma once

#include <cstdint>

#include "display/display.h"

using putpixelproc = void (*)(TSprite& sprite, int32_t x, int32_t y, uint16_t colour);
using getpixelproc = uint16_t (*)(TSprite& sprite, int32_t x, int32_t y);
using drawlineproc = void (*)(TSprite& sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);

// Until selectdepth is called these point at the 8-bit routines.
extern putpixelproc putpixel;
extern getpixelproc getpixel;
extern drawlineproc drawline;

// Any depth other than 8 selects the 16-bit routines.
void selectdepth(int32_t depth);
void putpixel8(TSprite& sprite, int32_t x, int32_t y, uint16_t colour);
void putpixel16(TSprite& sprite, int32_t x, int32_t y, uint16_t colour);
// A pixel that cannot be reached reads as 0, just like a pixel of colour 0.
uint16_t getpixel8(TSprite& sprite, int32_t x, int32_t y);
uint16_t getpixel16(TSprite& sprite, int32_t x, int32_t y);
// A sloped line is dropped whole unless both ends lie inside the sprite, beyond row 0 and column
// 0; straight ones go to hline or vline, which cut their length to the sprite.
void drawline8(TSprite& sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void drawline16(TSprite& sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
// The ends may come in either order; the larger one is exclusive.
void hline(TSprite& sprite, int32_t x1, int32_t x2, int32_t y, int32_t colour);
void vline(TSprite& sprite, int32_t x, int32_t y1, int32_t y2, int32_t colour);

int32_t min(int32_t a, int32_t b);
int32_t max(int32_t a, int32_t b);
void swap(int32_t& a, int32_t& b);

// Rectangles with all four edges inside: (left, top, right, bottom).
struct trect {
    int32_t left, top, right, bottom;
};
bool overlap(const trect& a, const trect& b);
