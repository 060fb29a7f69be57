// Screenshots: F12 in the running game saves a PNG that decodes to exactly the frame on screen, in the
// pictures folder, never over an earlier one; a folder that cannot be written costs only the picture.
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gameassets.h"
#include "harness.h"
#include "platform/video/screenshot.h"
#include "platform/video/video.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"

namespace {

namespace fs = std::filesystem;

struct decoded {
    bool ok = false;
    bool palette = false;  // stored with a colour map
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

decoded decode(const fs::path& path) {
    decoded d;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&img, path.c_str()) == 0)
        return d;
    d.palette = (img.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) == 0)
        return d;
    d.w = static_cast<int32_t>(img.width);
    d.h = static_cast<int32_t>(img.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        d.pixels.push_back((uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
    d.ok = true;
    return d;
}

std::vector<fs::path> filesin(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Sets an environment variable for one test and puts the old value back.
class scopedenv {
public:
    scopedenv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scopedenv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    scopedenv(const scopedenv&) = delete;
    scopedenv& operator=(const scopedenv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

class ScreenshotGame : public ::testing::Test {
protected:
    void SetUp() override {
        h.writemain(harness::mainmembers());
        h.writeextras(harness::extrasmembers());
    }
    void f12() {
        h.sdlkey(true, SDLK_F12, SDL_SCANCODE_F12);
        h.sdlkey(false, SDLK_F12, SDL_SCANCODE_F12);
    }
    harness::Harness h;
};

TEST_F(ScreenshotGame, F12SavesAPngThatDecodesToExactlyTheFrameOnScreen) {
    const fs::path pictures = fs::path(h.dir()) / "my pictures";
    scopedenv env("XDG_PICTURES_DIR", pictures.c_str());
    h.tochoice();
    h.move(300, 200);  // the cursor over a rider, in the frame too
    h.runframes(3);
    const std::string typed = h.window().typed;
    const std::vector<uint32_t> shown = plat::lastframe();
    ASSERT_EQ(shown.size(), 640u * 480u);
    ASSERT_GT(std::set<uint32_t>(shown.begin(), shown.end()).size(), 3u);
    f12();
    h.runframes(1);
    plat::screenshotswait();

    const std::vector<fs::path> saved = filesin(pictures / "Dorvel");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::regex_match(saved[0].filename().string(), std::regex(R"(dorvel-\d{4}-\d\d-\d\d-\d{6}\.png)")))
        << saved[0];
    EXPECT_EQ(plat::lastscreenshot(), saved[0].string());
    const decoded d = decode(saved[0]);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.palette);
    EXPECT_EQ(d.w, 640);
    EXPECT_EQ(d.h, 480);
    EXPECT_TRUE(d.pixels == shown) << "the saved picture differs from the frame on screen";
    // The key is the platform's: the game neither saw nor typed it, and runs on.
    EXPECT_EQ(h.window().typed, typed);
    EXPECT_EQ(state, choice);

    // Two at once in the same second: neither overwrites the other or the first.
    const std::vector<uint32_t> next = plat::lastframe();
    f12();
    f12();
    h.runframes(1);
    plat::screenshotswait();
    const std::vector<fs::path> all = filesin(pictures / "Dorvel");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(decode(saved[0]).pixels == shown);
    for (const fs::path& p : all) {
        if (p != saved[0]) {
            EXPECT_TRUE(decode(p).pixels == next) << p;
        }
    }
}

TEST_F(ScreenshotGame, AFolderThatCannotBeMadeCostsOnlyTheScreenshot) {
    const fs::path blocker = fs::path(h.dir()) / "a file";
    std::ofstream(blocker) << "not a folder";
    scopedenv env("XDG_PICTURES_DIR", blocker.c_str());
    h.tochoice();
    testing::internal::CaptureStderr();
    f12();
    h.runframes(1);
    plat::screenshotswait();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("dorvel: screenshot not saved: " + (blocker / "Dorvel").string() + ": ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    h.runframes(5);
    EXPECT_EQ(state, choice);
    EXPECT_TRUE(h.messages().empty());
}

std::vector<uint32_t> colours(size_t n) {
    std::vector<uint32_t> p(640u * 480u);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint32_t>(((i * 7919) % n) * 0x010203u) & 0x00FFFFFFu;
    return p;
}

TEST(Screenshot, PicturesOfUpTo256ColoursGetAPaletteAndMoreAreRgbBothExact) {
    const fs::path dir = fs::temp_directory_path() / ("dorvel-png-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct row {
        size_t colours;
        bool palette;
    };
    for (const row r : {row{1, true}, row{256, true}, row{257, false}, row{5000, false}}) {
        SCOPED_TRACE(r.colours);
        const std::vector<uint32_t> pixels = colours(r.colours);
        const fs::path path = dir / "p.png";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(plat::writepng(f, pixels, 640, 480), "");
        std::fclose(f);
        const decoded d = decode(path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.palette, r.palette);
        EXPECT_TRUE(d.pixels == pixels);
    }
    fs::remove_all(dir);
}

TEST(Screenshot, AFullDiskIsReportedNotHidden) {
    std::FILE* f = std::fopen("/dev/full", "wb");
    if (f == nullptr)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_NE(plat::writepng(f, colours(200), 640, 480), "");
    std::fclose(f);
}

TEST(Screenshot, TheFolderIsThePicturesFolderOrPicturesAtHome) {
    {
        scopedenv pictures("XDG_PICTURES_DIR", "/srv/shots");
        EXPECT_EQ(plat::screenshotfolder(), "/srv/shots/Dorvel");
    }
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        scopedenv pictures("XDG_PICTURES_DIR", unset);
        scopedenv home("HOME", "/home/rider");
        EXPECT_EQ(plat::screenshotfolder(), "/home/rider/Pictures/Dorvel");
    }
    scopedenv tz("TZ", "UTC");
    tzset();
    EXPECT_EQ(plat::screenshotname(1797485781), "dorvel-2026-12-17-053621.png");
}

} // namespace
