// Palette lookup into 32-bit output pixels.
#include "platform/video/colours.h"

#include <bit>
#include <cstring>

namespace plat::video {

// Keeps 256 ready-made output pixels derived from the palette and the channel layout. Changing
// either refills them at once but only marks the 65536-entry pair table stale; the next convertrow
// refills that, so several changes between rows cost one refill.
void ColourTable::set(const PaletteEntries& palette) {
    palette_ = palette;
    rebuild();
}

void ColourTable::setlayout(const PixelLayout& layout) {
    if (layout == layout_)
        return;
    layout_ = layout;
    rebuild();
}

void ColourTable::rebuild() {
    for (size_t i = 0; i < palette_.size(); ++i)
        lut_[i] = layout_.fill | uint32_t{palette_[i].red} << layout_.redshift |
                  uint32_t{palette_[i].green} << layout_.greenshift | uint32_t{palette_[i].blue} << layout_.blueshift;
    pairsdirty_ = true;
}

uint32_t ColourTable::torgb(uint32_t pixel) const {
    return (pixel >> layout_.redshift & 0xFF) << 16 | (pixel >> layout_.greenshift & 0xFF) << 8 |
           (pixel >> layout_.blueshift & 0xFF);
}

// Const, yet it may refill pairs_, so threads sharing a table need a lock.
void ColourTable::convertrow(const uint8_t* src, uint32_t* dst, int32_t n) const {
    int32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (pairsdirty_) {
            pairs_.resize(65536);
            for (uint32_t second = 0; second < 256; ++second)
                for (uint32_t first = 0; first < 256; ++first)
                    pairs_[second << 8 | first] = lut_[first] | uint64_t{lut_[second]} << 32;
            pairsdirty_ = false;
        }
        const uint64_t* pairs = pairs_.data();
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, src + i, 8);
            // Frame bytes 01 02 read as 0x0201, whose entry has lut_[1] in its low half, so dst[i]
            // gets lut_[1] and dst[i + 1] lut_[2].
            const uint64_t a = pairs[v & 0xFFFF], b = pairs[(v >> 16) & 0xFFFF], c = pairs[(v >> 32) & 0xFFFF],
                           d = pairs[v >> 48];
            std::memcpy(dst + i, &a, 8);
            std::memcpy(dst + i + 2, &b, 8);
            std::memcpy(dst + i + 4, &c, 8);
            std::memcpy(dst + i + 6, &d, 8);
        }
    }
    // Takes the remainder (5 pixels when n is 13), or the whole row on a big-endian machine.
    for (; i < n; ++i)
        dst[i] = lut_[src[i]];
}

} // namespace plat::video
