// Screenshot tool: runs the game headless on the generated archives and saves the title screen and a
// frame of the first level as PNG files, for the README.
// usage: dorvel_screenshots ARCHIVE_DIR OUT_DIR   (writes OUT_DIR/title.png and OUT_DIR/level.png)
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "shell/screens.h"
#include "world/gamedata.h"
#include "world/keys.h"
#include "world/level.h"

namespace {

constexpr int32_t framewidth = 640;
constexpr int32_t frameheight = 480;
// The middle rider on the choice screen.
constexpr int32_t riderx = 300, ridery = 220;
// Frames of play before the level shot: past the level's opening banner, with scenery scrolled in.
constexpr int levelframes = 250;

// Writes 0x00RRGGBB pixels as a PNG; false when the frame is not a whole 640 × 480 picture.
bool savepng(const std::vector<uint32_t>& frame, const std::string& path) {
    if (frame.size() != static_cast<size_t>(framewidth) * frameheight)
        return false;
    std::vector<uint32_t> pixels = frame;  // cairo wants writable memory
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, framewidth, frameheight,
        framewidth * static_cast<int>(sizeof(uint32_t)));
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

int failwith(const std::string& what) {
    std::fprintf(stderr, "dorvel_screenshots: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dorvel_screenshots ARCHIVE_DIR OUT_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path archives = fs::absolute(argv[1]);
    const fs::path out = fs::absolute(argv[2]);
    if (!fs::exists(archives / "Dorvel.stf"))
        return failwith("no Dorvel.stf in " + archives.string());
    fs::create_directories(out);

    harness::Harness h;
    fs::copy_file(archives / "Dorvel.stf", fs::path(h.dir()) / "Dorvel.stf");
    if (fs::exists(archives / "Extras.stf"))
        fs::copy_file(archives / "Extras.stf", fs::path(h.dir()) / "Extras.stf");

    h.start();
    if (!h.until([] { return state == title; }, 200))
        return failwith("the title never came");
    h.runframes(5);
    if (!savepng(h.frame(), (out / "title.png").string()))
        return failwith("cannot save the title screen");

    h.click(10, 10);
    if (!h.until([] { return state == choice; }, 50))
        return failwith("the rider choice never came");
    h.runframes(2);
    h.click(riderx, ridery);
    if (!h.until([] { return state == levelrun; }, 400))
        return failwith("the level never started");
    h.keydown(VK_RIGHT);
    for (int i = 0; i < levelframes && state == levelrun; ++i)
        h.pass();
    if (state != levelrun)
        return failwith("the level ended before the shot");
    if (!savepng(h.frame(), (out / "level.png").string()))
        return failwith("cannot save the level frame");
    h.keyup(VK_RIGHT);
    h.finish();
    std::printf("wrote %s and %s\n", (out / "title.png").c_str(), (out / "level.png").c_str());
    return 0;
}
