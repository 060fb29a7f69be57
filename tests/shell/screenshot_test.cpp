// Screenshots: F12 in the running game saves a PNG that decodes to exactly the frame on screen, in the
// pictures folder, never over an earlier one; a folder that cannot be written costs only the picture.
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fatmount.h"
#include "gameassets.h"
#include "harness.h"
#include "platform/video/screenshot.h"
#include "platform/video/video.h"
#include "scopedenv.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"
#include "shell/settings.h"

namespace {

namespace fs = std::filesystem;

// The pixels count only when ok is set: either libpng step failing returns early with ok still
// false, and palette may already be filled in by then.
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
    // The stored format has to be read here, because the next line overwrites it with the format
    // wanted from libpng, which then expands palette indices to three bytes a pixel.
    // PNG_IMAGE_SIZE goes by that new format: 640 x 480 x 3 = 921600 bytes.
    d.palette = (img.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) == 0)
        return d;
    d.w = static_cast<int32_t>(img.width);
    d.h = static_cast<int32_t>(img.height);
    // Bytes 12 34 56 (hex) become 0x00123456, the layout of plat::lastframe, so the two vectors
    // can be compared directly.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        d.pixels.push_back((uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
    d.ok = true;
    return d;
}

// A folder that does not exist gives an empty list rather than an exception. The sort is needed
// because directory_iterator promises no order.
std::vector<fs::path> filesin(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class ScreenshotGame : public ::testing::Test {
protected:
    void SetUp() override {
        h.writemain(harness::mainmembers());
        h.writeextras(harness::extrasmembers());
    }
    // Press and release only. The tests run a frame afterwards and call plat::screenshotswait
    // before they look in the folder.
    void f12() {
        h.sdlkey(true, SDLK_F12, SDL_SCANCODE_F12);
        h.sdlkey(false, SDLK_F12, SDL_SCANCODE_F12);
    }
    harness::Harness h;
};

TEST_F(ScreenshotGame, F12SavesAPngThatDecodesToExactlyTheFrameOnScreen) {
    // The test does not create this folder, so saving has to make both it and the "Dorvel" folder
    // below it; the space in the name must survive too.
    const fs::path pictures = fs::path(h.dir()) / "my pictures";
    scopedenv env("XDG_PICTURES_DIR", pictures.c_str());
    h.tochoice();
    h.move(300, 200);  // the cursor over a rider, in the frame too
    h.runframes(3);
    const std::string typed = h.window().typed;
    // Copied before the key is pressed: the picture must match the frame on screen at that moment,
    // not one drawn by the runframes call that follows.
    const std::vector<uint32_t> shown = plat::lastframe();
    ASSERT_EQ(shown.size(), 640u * 480u);
    // More than three colours, so that a blank frame cannot make the pixel comparison below pass
    // by itself.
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
        // The first picture is told apart by its path, not its place in the sorted list, as the
        // names the two later ones get are not fixed here.
        if (p != saved[0]) {
            EXPECT_TRUE(decode(p).pixels == next) << p;
        }
    }
}

TEST_F(ScreenshotGame, F12AndAltEnterSaveOnAFatStick) {
    // A pictures folder and a settings file on FAT (a USB stick): no hard links there, yet two
    // screenshots in one second both land, under names of their own, and the display mode is saved.
    const fs::path stick = fs::path(h.dir()) / "stick";
    harness::fatmount fat(fs::path(h.dir()) / "stick.img", stick);
    // Lacking the rights to mount skips the test; a mount that fails for another reason is a
    // failure in the next line.
    if (fat.needsroot())
        GTEST_SKIP() << fat.why();
    ASSERT_TRUE(fat.mounted()) << fat.why();
    scopedenv env("XDG_PICTURES_DIR", (stick / "Pictures").c_str());
    h.tochoice();
    f12();
    f12();
    h.runframes(1);
    plat::screenshotswait();
    const std::vector<fs::path> shots = filesin(stick / "Pictures" / "Dorvel");
    // An exact count of everything in the folder, so a leftover working file would fail here as
    // well as a lost picture.
    ASSERT_EQ(shots.size(), 2u);
    for (const fs::path& p : shots) {
        EXPECT_EQ(p.extension(), ".png") << p;
        EXPECT_TRUE(decode(p).ok) << p;
    }

    const fs::path ini = stick / "config" / "dorvel" / "dorvel.ini";
    std::FILE* told = std::tmpfile();
    {
        // The store lives in a block of its own, inside the life of the stream it reports to, and
        // is gone before the stream and the settings file are read. The two calls differ in value,
        // so reading back true shows that the second write took effect.
        tsettingsstore store(ini.string(), told);
        store.rememberfullscreen(false);  // a new file
        store.rememberfullscreen(true);   // the file changed in place
    }
    std::rewind(told);
    EXPECT_EQ(std::fgetc(told), EOF) << "something was told";
    std::fclose(told);
    tsettings back;
    std::string why;
    ASSERT_EQ(readsettings(ini.string(), back, why), tsettingsread::ok) << why;
    EXPECT_TRUE(back.fullscreen);
    // The settings file stands alone in its folder: changing it left no temporary or backup file
    // beside it.
    EXPECT_EQ(filesin(ini.parent_path()), std::vector<fs::path>{ini});
}

TEST_F(ScreenshotGame, AFolderThatCannotBeMadeCostsOnlyTheScreenshot) {
    // An ordinary file where the folder should be makes creating "Dorvel" below it fail even for
    // root, whom permission bits would not stop.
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
    // The only newline is the last character, so exactly one line was told. For empty output both
    // sides would be npos, a case the check before rules out.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    h.runframes(5);
    EXPECT_EQ(state, choice);
    EXPECT_TRUE(h.messages().empty());
}

// A picture of 8-bit pixels in a palette, and what it shows as 0x00RRGGBB.
struct picture {
    std::vector<uint8_t> pixels;
    plat::PaletteEntries palette{};
    std::vector<uint32_t> shown() const {
        std::vector<uint32_t> rgb;
        for (const uint8_t p : pixels)
            rgb.push_back((uint32_t{palette[p].red} << 16) | (uint32_t{palette[p].green} << 8) | palette[p].blue);
        return rgb;
    }
};

// Needs used from 1 to 256: zero would divide by zero, and larger indices would wrap in a byte.
// With used 17 the indices run 0, 14, 11, 8 and so on through all 17, as 7919 shares no factor
// with 17 or 256. With seed 3, entry 1 is red 3, green 254, blue 2. Green differs in each entry,
// so a mixed-up index shows as a wrong colour.
picture pictureof(size_t used, uint32_t seed) {
    picture pic;
    for (size_t i = 0; i < pic.palette.size(); ++i)
        pic.palette[i] = {static_cast<uint8_t>(i * seed), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ seed), 0};
    for (size_t i = 0; i < 640u * 480u; ++i)
        pic.pixels.push_back(static_cast<uint8_t>((i * 7919) % used));
    return pic;
}

TEST(Screenshot, TheFrameIsWrittenAsAnEightBitPngInItsOwnPalette) {
    const fs::path dir = fs::temp_directory_path() / ("dorvel-png-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // One colour and 256 are the ends of the range; 17 is the first count that no longer fits
    // four-bit indices.
    for (const auto& [used, seed] : std::vector<std::pair<size_t, uint32_t>>{{1, 3}, {17, 5}, {256, 7}}) {
        SCOPED_TRACE(used);
        const picture pic = pictureof(used, seed);
        std::string why;
        const std::vector<uint8_t> png = plat::encodepng(pic.pixels, pic.palette, 640, 480, why);
        ASSERT_FALSE(png.empty()) << why;
        const fs::path path = dir / "p.png";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is decoded. Opening it also empties the file of the round before.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
        const decoded d = decode(path);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.palette);
        EXPECT_EQ(d.w, 640);
        EXPECT_EQ(d.h, 480);
        EXPECT_TRUE(d.pixels == pic.shown());
    }
    std::string why;
    // Three pixels cannot fill 640 x 480 = 307200, so the encoder must return nothing and give a
    // reason.
    EXPECT_TRUE(plat::encodepng({1, 2, 3}, plat::PaletteEntries{}, 640, 480, why).empty());
    EXPECT_FALSE(why.empty());
    fs::remove_all(dir);
}

TEST(Screenshot, TheFolderIsTheDesktopsPicturesFolder) {
    const fs::path config = fs::temp_directory_path() / ("dorvel-userdirs-" + std::to_string(getpid()));
    fs::create_directories(config);
    // $HOME goes into the file literally; screenshotfolder has to expand it, here to /home/rider.
    // That folder need not exist, as only the path is compared.
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    scopedenv home("HOME", "/home/rider");
    scopedenv xdgconfig("XDG_CONFIG_HOME", config.c_str());
    {
        scopedenv pictures("XDG_PICTURES_DIR", "/srv/shots");
        EXPECT_EQ(plat::screenshotfolder("Dorvel"), "/srv/shots/Dorvel");
    }
    // Only an absolute path in the variable counts; with these values the folder comes from
    // user-dirs.dirs. The cast gives the list one element type, without which it would not
    // compile.
    for (const char* unset : {static_cast<const char*>(nullptr), "", "relative"}) {
        scopedenv pictures("XDG_PICTURES_DIR", unset);
        EXPECT_EQ(plat::screenshotfolder("Dorvel"), "/home/rider/Bilder/Dorvel");
    }
    fs::remove_all(config);
    scopedenv tz("TZ", "UTC");
    tzset();
    // The time is 20181 seconds past midnight UTC, 5 h 36 min 21 s, hence 053621. The name uses
    // local time, so TZ is set and tzset called first.
    EXPECT_EQ(plat::screenshotname("Dorvel", 1797485781), "dorvel-2026-12-17-053621.png");
}

TEST(Screenshot, WithoutAHomeThereIsNoFolderRatherThanOneAtTheTop) {
    // A user the password database does not know, without HOME: no folder at all, never "/Dorvel".
    // In a child, which takes such a user's id.
    const pid_t pid = fork();
    // The child reports by exit code: 0 for no folder, 1 for a folder given, 3 when the id is
    // known or cannot be taken, 4 when not root. Its changes to environment and id do not reach
    // the parent, and _exit keeps it from running the test program's exit handlers.
    if (pid == 0) {
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_PICTURES_DIR");
        const uid_t stranger = 54321;
        if (getuid() != 0)
            _exit(4);
        if (getpwuid(stranger) != nullptr || setresuid(stranger, stranger, stranger) != 0)
            _exit(3);
        _exit(plat::screenshotfolder("Dorvel").empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "needs root to take the id of an unknown user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ScreenshotGame, AGameKilledWhileWritingAScreenshotLeavesNoPartOfIt) {
    const fs::path pictures = fs::path(h.dir()) / "pictures";
    scopedenv env("XDG_PICTURES_DIR", pictures.c_str());
    h.tochoice();
    h.runframes(2);
    fs::create_directories(pictures / "Dorvel");
    // The child takes the screenshot and dies the moment its bytes are written, before the name.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so the hook exists in the child alone. _exit runs no destructors, so
        // nothing gets to tidy up the unfinished file, nor does the child's copy of the harness
        // clean up after itself.
        plat::setscreenshotwritehook([] { _exit(0); });
        plat::screenshot("Dorvel");
        plat::screenshotswait();
        _exit(1);  // the hook never ran
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not reach the write";
    // Where the file system has unnamed files (Linux's O_TMPFILE) nothing at all is left; elsewhere at
    // most a file of the game's own name, never a cut-short picture under a picture's name.
    for (const fs::path& p : filesin(pictures / "Dorvel"))
        EXPECT_NE(p.extension(), ".png") << "a cut-short screenshot was left: " << p;
}

// The umask belongs to the whole process, so a settings save that changed it even briefly could
// give a screenshot written at that moment the wrong permissions. Saving in one thread while 20
// pictures are taken in another would bring that out.
TEST_F(ScreenshotGame, ScreenshotsTakenWhileTheSettingsAreSavedGetTheUmasksPermissions) {
    const fs::path pictures = fs::path(h.dir()) / "pictures";
    scopedenv env("XDG_PICTURES_DIR", pictures.c_str());
    const fs::path ini = fs::path(h.dir()) / "config" / "dorvel.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "display = fullscreen\n";
    ASSERT_EQ(chmod(ini.c_str(), 0600), 0);
    // With 022 a new folder gets 0777 less 022 = 0755 and a new file 0666 less 022 = 0644, while
    // the settings file must keep its own 0600.
    const mode_t oldmask = umask(022);
    h.tochoice();
    std::FILE* quiet = std::tmpfile();
    {
        tsettingsstore store(ini.string(), quiet);
        std::atomic<bool> stop{false};
        std::thread saver([&] {
            // The value flips on each round, so each call has a change to save.
            for (bool full = false; !stop; full = !full)
                store.rememberfullscreen(full);
        });
        for (int i = 0; i < 20; ++i) {
            f12();
            h.runframes(1);
        }
        // Waiting before stopping keeps the saver busy until the last picture is written. The join
        // must come before the block ends, as the thread uses store and stop by reference.
        plat::screenshotswait();
        stop = true;
        saver.join();
    }
    std::fclose(quiet);
    // Restored ahead of the assertions, since a failing ASSERT returns at once and would leave the
    // changed umask to later tests.
    umask(oldmask);
    struct stat st{};
    ASSERT_EQ(stat((pictures / "Dorvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    const std::vector<fs::path> shots = filesin(pictures / "Dorvel");
    EXPECT_EQ(shots.size(), 20u);
    for (const fs::path& p : shots) {
        ASSERT_EQ(stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << p;
    }
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

} // namespace
