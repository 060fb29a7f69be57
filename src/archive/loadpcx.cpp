// The picture loaders: a PCX member into a new surface (with its palette) or into an existing one.
#include <algorithm>
#include <cstring>

#include "archive/pcxmember.h"
#include "archive/stuff.h"
#include "display/display.h"
#include "display/palette.h"

namespace {

// Copies the top-left part of the picture that fits both `columns` × `rows` and the surface itself.
// A missing surface or a refused lock copies nothing.
void copyrows(TSprite& sprite, const tpcxpicture& picture, int32_t columns, int32_t rows) {
    plat::Surface* surface = sprite.surface.get();
    if (!surface)
        return;
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (surface->lock(bits, pitch) != plat::Result::ok)
        return;
    columns = std::min({columns, picture.width, surface->width() * surface->bytesperpixel()});
    rows = std::min({rows, picture.height, surface->height()});
    if (columns > 0) {
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(bits + static_cast<ptrdiff_t>(r) * pitch,
                        picture.pixels + static_cast<size_t>(r) * picture.width, static_cast<size_t>(columns));
    }
    surface->unlock();
}

} // namespace

void tStuff::loadpcx(TSprite& sprite, const std::string& name, bool systemmemory) {
    if (!findfile(name))
        return;
    const tpcxpicture picture = readpcx(*this);

    createsprite(sprite, picture.width, picture.height, systemmemory);
    // The source of a kind 4 surface: what the refill of a lost surface decodes again.
    sprite.filename = archivename;
    sprite.kind = 4;
    sprite.fileoffset = memberoffset;
    sprite.filesize = membersize;

    copyrows(sprite, picture, picture.width, picture.height);

    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = plat::PaletteEntry{picture.palette[3 * i], picture.palette[3 * i + 1], picture.palette[3 * i + 2], 0};
}

void tStuff::loadpcxinto(TSprite& sprite, const std::string& name) {
    if (!sprite.surface)
        return;  // no lookup at all, so nothing reaches "output.txt"
    if (!findfile(name))
        return;
    const tpcxpicture picture = readpcx(*this);
    copyrows(sprite, picture, sprite.width, sprite.height);
}
