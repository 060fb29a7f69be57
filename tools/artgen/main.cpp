// artgen: draws every picture of the game, fits the palettes, writes the PCX members and the review gallery.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "common/writers.h"
#include "gallery.h"
#include "pictures.h"
#include "quantise.h"

namespace {

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

// Index 0 is the colour key and the black of cleared screens; index 1 is the opaque black, and a few
// more fixed darks and the white keep outlines and highlights exact.
const std::vector<art::rgb8> game_fixed = {
    {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {20, 10, 36}, {11, 8, 32}, {40, 24, 60},
};

art::indexed write_picture(const std::string& dir, art::picture& p, const writers::pcxpalette& pal) {
    art::indexed out;
    out.name = p.name;
    out.w = p.art.width();
    out.h = p.art.height();
    out.px = art::quantise(p.art, pal, p.keyed, p.dither);
    out.pal = pal;
    out.extras = p.extras;
    write_file(dir + "/" + p.name, writers::pcx(out.w, out.h, out.px, pal));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: artgen ASSETDIR [GALLERYDIR]\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        art::fontbook fonts;
        const std::string dir = argv[1];
        std::vector<art::indexed> done;
        {
            std::vector<art::picture> game = art::game_pictures();
            art::histogram hist;
            for (const art::picture& p : game)  // sprites are small: count them more so their colours get entries
                hist.add(p.art, p.keyed ? 5.0 : 1.0);
            const writers::pcxpalette pal = art::fit_palette(hist, game_fixed);
            for (art::picture& p : game)
                done.push_back(write_picture(dir, p, pal));
        }
        size_t front = 0;
        for (art::picture& p : art::own_palette_pictures()) {
            art::histogram hist;
            hist.add(p.art, 1.0);
            art::indexed i = write_picture(dir, p, art::fit_palette(hist, {{0, 0, 0}, {0, 0, 0}}));
            i.extras = false;
            done.insert(done.begin() + static_cast<ptrdiff_t>(front++), std::move(i));
        }
        if (argc == 3)
            art::write_gallery(argv[2], done);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("artgen: %zu pictures in %.2f s\n", done.size(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
