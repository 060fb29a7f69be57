// Off-screen pixel surfaces and the 256-entry palette object: our stand-in for the DirectDraw surface calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

// Results of surface calls. Only `surfacelost` is acted on by the game; the rest are reported for tests.
enum class Result { ok, surfacelost, invalidrect, invalidparams, notlocked, alreadylocked };

// Rectangles are (left, top, right, bottom); right and bottom are exclusive.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Flags of bltfast: one key mode plus the wait flag (accepted and ignored: our blits never wait).
constexpr uint32_t bltfast_nocolorkey = 0x0;
constexpr uint32_t bltfast_srccolorkey = 0x1;
constexpr uint32_t bltfast_destcolorkey = 0x2;
constexpr uint32_t bltfast_wait = 0x10;

// setcolorkey flags.
constexpr uint32_t ckey_destblt = 0x2;
constexpr uint32_t ckey_srcblt = 0x8;

// Capability words reported for off-screen surfaces (system memory adds 0x800).
constexpr uint32_t caps_offscreenplain = 0x40;
constexpr uint32_t caps_systemmemory = 0x800;

struct ColorKey {
    uint32_t low = 0, high = 0;
};

// One palette entry as the hardware takes it: red, green, blue, flags.
struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using PaletteEntries = std::array<PaletteEntry, 256>;

// A surface of exactly the requested size in system memory, 1 or 2 bytes per pixel. Rows are
// `pitch` bytes apart and the pitch is deliberately wider than a row, so code that assumes
// pitch == width shows up in tests. No call ever reads or writes outside the pixel rows.
class Surface {
public:
    Surface(int32_t width, int32_t height, int32_t bytesperpixel, bool systemmemory);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t bytesperpixel() const { return bytesperpixel_; }
    int32_t pitch() const { return pitch_; }
    int32_t rowbytes() const { return width_ * bytesperpixel_; }  // bytes of pixels in one row
    uint32_t caps() const { return caps_; }

    // Hands out the first row's address and the pitch for the whole surface.
    Result lock(uint8_t*& bits, int32_t& pitch);
    Result unlock();

    // Copies `src` rectangle r to (x, y) with the key mode in `flags`. A rectangle that is empty or
    // does not lie wholly inside both surfaces is refused (invalidrect) and draws nothing.
    Result bltfast(int32_t x, int32_t y, Surface& src, const Rect& r, uint32_t flags);
    // Colour fill of `dest`; refused (invalidrect) unless the rectangle lies inside the surface.
    Result blt(const Rect& dest, uint32_t colour);
    Result setcolorkey(uint32_t flags, const ColorKey& key);
    ColorKey srckey() const { return srckey_; }
    ColorKey destkey() const { return destkey_; }

    // One run of pixels that differ from the source key: the unit of the kept run table below.
    // A row whose runs are too short to copy one by one has a single entry of length -1 instead:
    // that row is copied with a per-pixel select.
    struct Run {
        int32_t row;
        int32_t start, length;  // in pixels
        uint32_t offset;        // where its pixels start in the table's packed copy of them
    };

    // Loss: our layer never loses a surface by itself; tests call marklost() to exercise recovery.
    Result islost() const { return lost_ ? Result::surfacelost : Result::ok; }
    // Brings a lost surface back with undefined contents (a garbage pattern, so a missing refill shows).
    Result restore();
    void marklost() { lost_ = true; }

    // Page flip of a two-surface chain: this (the front) and `back` exchange their pixel memory.
    // Either surface lost gives surfacelost; surfaces of different shape give invalidparams.
    Result flip(Surface& back);

    // Direct access to the pixel rows for presentation and tests. Writing through a row pointer is
    // like writing under lock: take it again after any blit from this surface.
    const uint8_t* row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
    uint8_t* row(int32_t y) {
        changed();
        return pixels_.data() + static_cast<size_t>(y) * pitch_;
    }

private:
    int32_t width_, height_, bytesperpixel_, pitch_;
    uint32_t caps_;
    ColorKey srckey_{}, destkey_{};
    bool lost_ = false;
    bool locked_ = false;
    std::vector<uint8_t> pixels_;

    // Opaque runs (pixels that differ from the source key) of each row, kept for pictures that are
    // drawn with the source key again and again: such a blit copies the runs, packed one after the
    // other so they are read in one sweep, and skips the rest.
    // Built on the second keyed blit after the pixels last changed, dropped on every change.
    std::vector<uint32_t> runrows_;  // per row, the index of its first run; one more for the end
    std::vector<Run> runs_;          // all rows' runs in order
    std::vector<uint8_t> runpixels_;  // the runs' pixels, packed one after the other
    bool runsvalid_ = false;
    int32_t keyeduses_ = 0;
    void changed() {
        runsvalid_ = false;
        keyeduses_ = 0;
    }
    bool userruns();  // makes the run table when it pays; true when it is there
    void buildruns();
};

// The 256-entry palette object. Attached to the display it acts on the shown picture at once.
class Palette {
public:
    Result setentries(uint32_t flags, int32_t first, int32_t count, const PaletteEntry* entries);
    const PaletteEntries& entries() const { return entries_; }

private:
    PaletteEntries entries_{};
};

} // namespace plat
