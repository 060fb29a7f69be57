// Writes the seed corpus for the archive fuzz targets: small archives of every shape the reader meets.
#include <cstdio>
#include <string>
#include <vector>

#include "common/writers.h"
#include "platform/core/file.h"

namespace {

std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

writers::pcxpalette greys() {
    writers::pcxpalette p{};
    for (int i = 0; i < 768; ++i)
        p[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
    return p;
}

// Gradient rows with a flat band, so the picture holds both literal pixels and runs.
std::vector<uint8_t> picture(int32_t w, int32_t h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y * w + x)] = y > h / 2 ? 200 : static_cast<uint8_t>(x * 255 / w);
    return writers::pcx(w, h, pixels, greys());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_archive_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::vector<writers::member>> archives = {
        {},
        {{"a.pcx", picture(8, 4)}},
        {{"title.pcx", picture(24, 10)}, {"hurt1.wav", writers::wave(1, 11025, 8, {128, 130, 126, 128})},
         {"mid.mid", text("MThd")}},
        {{"Dup.PCX", picture(3, 3)}, {"dup.pcx", picture(5, 2)}, {std::string(32, 'n'), text("thirty-two")}},
        {{"short.pcx", std::vector<uint8_t>(900, 0)}, {"notes.txt", text("hello")}},
    };
    int index = 0;
    for (const auto& members : archives) {
        const std::vector<uint8_t> bytes = writers::stuff(members);
        plat::writefile(dir + "/seed" + std::to_string(index++) + ".stf", bytes.data(), bytes.size());
    }
    return 0;
}
