// Palettes, fades, and the refill of lost surfaces from the source their records name.
#include "display/palette.h"

#include <algorithm>
#include <vector>

#include "display/unpackpcx.h"
#include "display/blit.h"
#include "platform/core/file.h"
#include "platform/video/video.h"

tpalette palette{};
tpalette shownpalette{};

namespace {

// A PCX member: the 128-byte header, the packed pixels, then the 768-byte palette.
constexpr int32_t pcxheadersize = 128;
constexpr int32_t pcxpalettesize = 768;
constexpr int64_t maxpicturepixels = int64_t{4096} * 4096;

// A fade's steps, and the time from its first step being due to its last.
constexpr int32_t fadesteps = 256;
constexpr uint64_t fadeus = 750'000;

std::function<void(const tpalette&)> palettewatch;

int16_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Copies rows of `rowlen` bytes from `data` into the locked surface, as far as the surface reaches.
void copyrows(plat::Surface& surface, const uint8_t* data, int64_t rowlen, int64_t rows) {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (surface.lock(bits, pitch) != plat::Result::ok)
        return;
    const int64_t n = std::min<int64_t>(rowlen, surface.rowbytes());
    const int64_t h = std::min<int64_t>(rows, surface.height());
    for (int64_t r = 0; r < h; ++r)
        std::copy_n(data + r * rowlen, n, bits + r * pitch);
    surface.unlock();
}

} // namespace

void setpalette(const tpalette& p) {
    shownpalette = p;
    if (hwpalette) {
        hwpalette->setentries(0, 0, 256, p.data());
        if (displayopen && fullscreen)
            plat::videopalette(hwpalette->entries());
    }
    if (palettewatch)
        palettewatch(shownpalette);
}

void setpalettewatch(std::function<void(const tpalette&)> watch) { palettewatch = std::move(watch); }

namespace {

// Steps a fade: all 256 palettes are computed and set, each due on screen at its share of the
// fade's time. The display shows the step that is due when a frame goes out and skips the ones that
// are overdue, so a fade takes the same time whatever a present costs; the last step always shows.
template <class Step>
void fade(tpalette& work, Step step) {
    const uint64_t start = plat::videoclock();
    auto dueof = [start](int32_t pass) { return start + static_cast<uint64_t>(pass) * fadeus / (fadesteps - 1); };
    for (int32_t pass = 0; pass < fadesteps; ++pass) {
        step(work);
        setpalette(work);
        plat::videopalettedue(dueof(pass), pass + 1 < fadesteps ? dueof(pass + 1) : 0);
    }
}

} // namespace

void fadeout(const tpalette& p) {
    tpalette work = p;
    fade(work, [](tpalette& w) {
        for (auto& e : w) {
            if (e.red > 0)
                --e.red;
            if (e.green > 0)
                --e.green;
            if (e.blue > 0)
                --e.blue;
        }
    });
}

void fadein(const tpalette& p) {
    tpalette work{};
    fade(work, [&p](tpalette& w) {
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i].red < p[i].red)
                ++w[i].red;
            if (w[i].green < p[i].green)
                ++w[i].green;
            if (w[i].blue < p[i].blue)
                ++w[i].blue;
        }
    });
}

void restoresprite(TSprite& sprite) {
    if (!sprite.surface || sprite.surface->islost() != plat::Result::surfacelost)
        return;
    sprite.surface->restore();
    switch (sprite.kind) {
    case 0:
        clearsprite(sprite, 0);
        break;
    case 2:
    case 3:
        reloadraw(sprite);
        break;
    case 4:
        reloadpcx(sprite);
        break;
    default:
        break;  // memory back, contents undefined
    }
}

void reloadraw(TSprite& sprite) {
    if (!sprite.surface)
        return;
    auto file = plat::ReadFile::open(sprite.filename);
    if (!file)
        throw plat::InOutError("cannot open '" + sprite.filename + "'");
    file->seek(sprite.fileoffset);
    if (sprite.width <= 0 || sprite.height <= 0)
        return;
    // Rows of 16-bit pixels. A row longer than the whole file cannot be read: fail before allocating.
    const int64_t rowlen = int64_t{sprite.width} * 2;
    if (rowlen > file->size())
        throw plat::InOutError("raw pixel rows run past the end of '" + sprite.filename + "'");
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (sprite.surface->lock(bits, pitch) != plat::Result::ok)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(rowlen));
    const int64_t fit = std::min<int64_t>(rowlen, sprite.surface->rowbytes());
    try {
        for (int32_t r = 0; r < sprite.height; ++r) {
            file->read(row.data(), row.size());
            if (r < sprite.surface->height())
                std::copy_n(row.data(), fit, bits + static_cast<int64_t>(r) * pitch);
        }
    } catch (...) {
        sprite.surface->unlock();
        throw;
    }
    sprite.surface->unlock();
}

void reloadpcx(TSprite& sprite) {
    if (!sprite.surface || !plat::fileexists(sprite.filename))
        return;
    auto file = plat::ReadFile::open(sprite.filename);
    if (!file)
        throw plat::InOutError("cannot open '" + sprite.filename + "'");

    // Check the member against the file before any allocation or out-of-range read.
    const int64_t offset = sprite.fileoffset, size = sprite.filesize;
    if (offset < 0 || size < pcxheadersize + pcxpalettesize || offset + size > file->size())
        throw plat::InOutError("corrupt picture member in '" + sprite.filename + "'");
    uint8_t header[8];
    file->seek(offset + 4);
    file->read(header, sizeof header);
    const int64_t w = int64_t{le16(header + 4)} - le16(header) + 1;
    const int64_t h = int64_t{le16(header + 6)} - le16(header + 2) + 1;
    if (w <= 0 || h <= 0 || w * h > maxpicturepixels)
        throw plat::InOutError("corrupt picture member in '" + sprite.filename + "'");

    const size_t n = static_cast<size_t>(size - pcxheadersize - pcxpalettesize);
    std::vector<uint8_t> packed(n);
    uint8_t triples[pcxpalettesize];
    file->seek(offset + pcxheadersize);
    file->read(packed.data(), n);
    file->read(triples, sizeof triples);

    std::vector<uint8_t> pixels(static_cast<size_t>(w * h), 0);
    unpackpcx(packed.data(), n, pixels.data(), static_cast<int32_t>(w * h));
    packed = {};

    copyrows(*sprite.surface, pixels.data(), w, h);

    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = plat::PaletteEntry{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
}
