// Renders, with the headless harness, the frames that the real-window test expects to see on
// screen, from the same archives: the intro picture, both phases of the title, the rider choice
// with the pointer at rest and over the quit button, and the quit confirmation. Frames are written
// as PPM files.
//
//   shell_xvfb_reference <archive folder> <output folder>
// When the archive folder holds no "Dorvel.stf", a stand-in archive is written there first.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "gameassets.h"
#include "harness.h"
#include "shell/screens.h"

namespace fs = std::filesystem;

namespace {

void writeppm(const fs::path& path, const std::vector<uint32_t>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (uint32_t p : rgb) {
        const char c[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(c, 3);
    }
    if (!out || rgb.size() != 640u * 480u)
        throw std::runtime_error("cannot write " + path.string());
}

// Runs frames until bit 4 of the frame counter (the riders' idle picture) has the wanted value.
void tophase(harness::Harness& h, bool second) {
    if (!h.until([second] { return ((framecount & 16) != 0) == second; }, 40))
        throw std::runtime_error("the rider animation never reached its phase");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: shell_xvfb_reference <archive folder> <output folder>\n";
        return 2;
    }
    try {
        const fs::path archives = fs::absolute(argv[1]);
        const fs::path out = fs::absolute(argv[2]);
        fs::create_directories(out);
        if (!fs::exists(archives / "Dorvel.stf")) {
            fs::create_directories(archives);
            harness::writearchive((archives / "Dorvel.stf").string(), harness::mainmembers());
            harness::writearchive((archives / "Extras.stf").string(), harness::extrasmembers());
        }

        harness::Harness h;
        for (const char* name : {"Dorvel.stf", "Extras.stf"})
            if (fs::exists(archives / name))
                fs::copy_file(archives / name, fs::path(h.dir()) / name);
        h.start();
        if (!h.until([] { return state == intro; }, 5))
            throw std::runtime_error("no intro");
        writeppm(out / "intro.ppm", h.frame());
        if (!h.until([] { return state == title; }, 100))
            throw std::runtime_error("no title");
        for (int i = 0; i < 16; ++i) {
            h.runframes(1);
            if (framecount == 4)
                writeppm(out / "title-a.ppm", h.frame());
            if (framecount == 12)
                writeppm(out / "title-b.ppm", h.frame());
        }
        h.click(500, 50);
        if (!h.until([] { return state == choice; }, 5))
            throw std::runtime_error("no rider choice");
        tophase(h, false);
        writeppm(out / "choice-a.ppm", h.frame());
        tophase(h, true);
        writeppm(out / "choice-b.ppm", h.frame());
        h.move(320, 420);
        tophase(h, false);
        writeppm(out / "hover-a.ppm", h.frame());
        tophase(h, true);
        writeppm(out / "hover-b.ppm", h.frame());
        h.click(320, 420);
        if (!h.until([] { return state == quitscreen; }, 5))
            throw std::runtime_error("no quit confirmation");
        h.runframes(1);
        writeppm(out / "quit.ppm", h.frame());
        h.finish();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "shell_xvfb_reference: " << e.what() << "\n";
        return 1;
    }
}
