// Writes the seed corpora for the picture and wave fuzz targets: the matching members of the archives
// named on the command line (the game's real ones) and a few small generated members.
#include <cstdio>
#include <string>
#include <vector>

#include "archive/stuff.h"
#include "common/writers.h"
#include "platform/core/file.h"

namespace {

// The product wraps at 256, so entry 36 holds 252 and entry 37 holds 3 (259 - 256).
writers::pcxpalette ramp() {
    writers::pcxpalette p{};
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(i * 7);
    return p;
}

// Rows with literal pixels, long runs and pixels of 192 and up, which are always written as runs.
std::vector<uint8_t> picture(int32_t w, int32_t h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Rows 0, 3, 6 and so on are a flat 7 and give the long runs. In the others the sum wraps at
    // 256: row 1 starts 11, 48, 85 and reaches 196 at x = 5, which is in the range of 192 and up.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y * w + x)] = y % 3 == 0 ? 7 : static_cast<uint8_t>(x * 37 + y * 11);
    return writers::pcx(w, h, pixels, ramp());
}

// A square wave counted in bytes, whatever the sample width: bytes 0 to 3 are 88, bytes 4 to 7 are
// 168, then it repeats.
std::vector<uint8_t> samples(size_t n) {
    std::vector<uint8_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<uint8_t>(128 + ((i / 4) % 2 ? 40 : -40));
    return s;
}

std::vector<writers::member> generated(const std::string& kind) {
    if (kind == "picture")
        return {{"one.pcx", picture(1, 1)}, {"small.pcx", picture(13, 5)}, {"wide.pcx", picture(200, 3)}};
    // main lets only the two kinds through, so what is left here is "wave".
    return {{"mono8.wav", writers::wave(1, 11025, 8, samples(64))},
            {"stereo16.wav", writers::wave(2, 22050, 16, samples(128))},
            {"quad32.wav", writers::wave(4, 8000, 32, samples(96))}};
}

} // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[2] is read only when it exists.
    if (argc < 3 || (std::string(argv[2]) != "picture" && std::string(argv[2]) != "wave")) {
        std::fprintf(stderr, "usage: fuzz_loader_seeds DIR picture|wave [ARCHIVE...]\n");
        return 2;
    }
    const std::string dir = argv[1], kind = argv[2];
    const std::string extension = kind == "picture" ? ".pcx" : ".wav";
    int written = 0;
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        plat::writefile(dir + "/seed-" + name, bytes.data(), bytes.size());
        ++written;
    };
    for (const auto& m : generated(kind))
        put(m.name, m.data);

    for (int i = 3; i < argc; ++i) {
        // The try sits inside the loop: an input/output error ends only the current archive, and
        // seeds already written from it stay.
        try {
            std::unique_ptr<tStuff> archive = tStuff::create(argv[i]);
            if (!archive) {
                std::fprintf(stderr, "fuzz_loader_seeds: %s is no archive, skipped\n", argv[i]);
                continue;
            }
            for (const auto& e : archive->directory) {
                const std::string name = tStuff::entryname(e);
                // The length test must come first, as size() - 4 would wrap for a shorter name.
                // findfile comes last because membersize and read below depend on the member it
                // finds.
                if (name.size() < 4 || name.compare(name.size() - 4, 4, extension) != 0 || !archive->findfile(name))
                    continue;
                std::vector<uint8_t> bytes(static_cast<size_t>(archive->membersize));
                archive->read(bytes.data(), bytes.size());
                put(name, bytes);
            }
        } catch (const plat::InOutError& error) {
            std::fprintf(stderr, "fuzz_loader_seeds: %s: %s\n", argv[i], error.what());
        }
    }
    // Skipped or failing archives are reported on stderr but leave the exit code at 0.
    std::printf("%d seeds\n", written);
    return 0;
}
