// Palette lookup: 8-bit frame pixels into 32-bit pixels of whatever channel order the output uses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/video/surface.h"

namespace plat::video {

// Where each 8-bit channel sits in a 32-bit output pixel. XRGB (0x00RRGGBB) unless the output says
// otherwise; what is outside the three channels is set to `fill` (an opaque alpha for textures).
struct PixelLayout {
    uint32_t redshift = 16, greenshift = 8, blueshift = 0;
    uint32_t fill = 0xFF000000u;
    friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

class ColourTable {
public:
    ColourTable() { set(PaletteEntries{}); }
    // The palette (and, when it changes, the layout) to look frame pixels up in.
    void set(const PaletteEntries& palette);
    void setlayout(const PixelLayout& layout);
    const PaletteEntries& palette() const { return palette_; }
    const PixelLayout& layout() const { return layout_; }
    const uint32_t* lut() const { return lut_.data(); }
    // A 0x00RRGGBB pixel of the output layout back in plain RGB (readback of what was drawn).
    uint32_t torgb(uint32_t pixel) const;

    // Looks n pixels up, eight at a time through a table of pairs.
    void convertrow(const uint8_t* src, uint32_t* dst, int32_t n) const;

private:
    void rebuild();

    PaletteEntries palette_{};
    PixelLayout layout_;
    std::array<uint32_t, 256> lut_{};
    // Entry (second << 8 | first) holds both pixels, first in the low half: the byte order of the
    // frame's rows and the output's pixels on a little-endian machine. Built when first needed.
    mutable std::vector<uint64_t> pairs_;
    mutable bool pairsdirty_ = true;
};

} // namespace plat::video
