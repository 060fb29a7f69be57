// Reading and decoding a PCX picture member, shared by the picture loaders and the archive tool.
#pragma once

#include <cstdint>

class tStuff;

constexpr int32_t pcxheaderbytes = 128;
constexpr int32_t pcxpalettebytes = 768;
constexpr int32_t pcxminimumsize = pcxheaderbytes + pcxpalettebytes;
constexpr int64_t pcxmaximumpixels = int64_t{4096} * 4096;

// A decoded picture. The bytes live in per-thread scratch buffers that the next readpcx on the same
// thread reuses: loading pictures one after another then costs no fresh memory (and no page faults)
// per picture. Buffers far larger than the picture being read are given back first.
struct tpcxpicture {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;   // width × height colour indices, rows top to bottom
    const uint8_t* palette = nullptr;  // 256 × (red, green, blue)
};

// Reads and decodes the archive's current member. A member lying outside the file, shorter than a
// header plus a palette, or whose size comes out empty or larger than 4096 × 4096 pixels is corrupt:
// plat::InOutError is thrown before anything is allocated.
tpcxpicture readpcx(tStuff& archive);
