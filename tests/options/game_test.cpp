// The player's settings in the running game: the archive folder, window or full screen, no music,
// no sound, volumes, and Alt+Enter remembered in the settings file.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/stuff.h"
#include "gameassets.h"
#include "harness.h"
#include "platform/audio/audio.h"
#include "platform/video/sdlwindow.h"
#include "platform/video/video.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "world/level.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* musicfile = "xjiodixdrjo.---";

class SettingsGame : public ::testing::Test {
protected:
    void TearDown() override {
        remembersettingsin(nullptr);
        applysettings(tsettings{});
    }
    bool windowfullscreen() const {
        return (SDL_GetWindowFlags(h.window().handle()->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    harness::Harness h;
};

TEST_F(SettingsGame, DefaultsAreTheGameAsItWas) {
    h.writemain(harness::mainmembers());
    applysettings(tsettings{});
    h.tochoice();
    EXPECT_TRUE(windowfullscreen());
    EXPECT_TRUE(soundok);
    EXPECT_TRUE(fs::exists(fs::path(h.dir()) / musicfile));
}

TEST_F(SettingsGame, ArchivesComeFromTheDataFolderAndWrittenFilesStayInTheWorkingDirectory) {
    const fs::path data = fs::path(h.dir()) / "data dir";
    fs::create_directory(data);
    auto members = harness::mainmembers();
    harness::dropmember(members, "Bonggg.wav");  // a miss writes "output.txt"
    harness::writearchive((data / "Dorvel.stf").string(), members);
    harness::writearchive((data / "Extras.stf").string(), harness::extrasmembers());
    tsettings s;
    s.data = data.string();
    applysettings(s);
    h.tochoice();
    EXPECT_TRUE(h.messages().empty());
    // The tune of the extras archive in the data folder was copied out into the working directory.
    ASSERT_TRUE(fs::exists(fs::path(h.dir()) / musicfile));
    EXPECT_FALSE(fs::exists(data / musicfile));
    // The hidden code finds the extras archive there too.
    h.type("plovex");
    h.runframes(2);
    EXPECT_TRUE(secretmode);
    h.click(100, 220);
    ASSERT_TRUE(h.until([] { return state == levelrun; }, 50));
    h.keydown(38);
    h.runframes(3);
    h.keyup(38);
    EXPECT_TRUE(fs::exists(fs::path(h.dir()) / "output.txt"));
    EXPECT_FALSE(fs::exists(data / "output.txt"));
}

TEST_F(SettingsGame, WithoutTheMainArchiveInTheDataFolderTheGameSaysItIsNotFound) {
    h.writemain(harness::mainmembers());  // in the working directory only
    tsettings s;
    s.data = (fs::path(h.dir()) / "nowhere").string();
    applysettings(s);
    h.start();
    h.runframes(3);
    EXPECT_TRUE(h.ended());
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0], "File 'Dorvel.stf' not found.");
}

TEST_F(SettingsGame, WindowStartsInAWindowAndAltEnterIsRememberedInTheSettingsFile) {
    h.writemain(harness::mainmembers());
    const fs::path ini = fs::path(h.dir()) / "config" / "dorvel" / "dorvel.ini";
    tsettingsstore store(ini.string(), stderr);
    tsettings s = store.saved();
    s.fullscreen = false;  // as --window does: the file itself is not touched
    applysettings(s);
    remembersettingsin(&store);
    h.tochoice();
    EXPECT_FALSE(windowfullscreen());
    EXPECT_FALSE(fs::exists(ini));

    h.keydown(13, false, KMOD_LALT);
    h.runframes(1);
    h.keyup(13, KMOD_LALT);
    h.runframes(1);
    EXPECT_TRUE(windowfullscreen());
    tsettings back;
    std::string why;
    ASSERT_EQ(readsettings(ini.string(), back, why), tsettingsread::ok) << why;
    EXPECT_TRUE(back.fullscreen);

    h.keydown(13, false, KMOD_RALT);
    h.runframes(1);
    h.keyup(13, KMOD_RALT);
    h.runframes(1);
    EXPECT_FALSE(windowfullscreen());
    ASSERT_EQ(readsettings(ini.string(), back, why), tsettingsread::ok) << why;
    EXPECT_FALSE(back.fullscreen);
    EXPECT_EQ(state, choice);  // the game went on as it was
}

TEST_F(SettingsGame, NoMusicNeitherPlaysNorCopiesTheTuneOut) {
    h.writemain(harness::mainmembers());
    tsettings s;
    s.music = false;
    applysettings(s);
    h.tochoice();
    EXPECT_FALSE(musicplaying());
    EXPECT_FALSE(fs::exists(fs::path(h.dir()) / musicfile));
    EXPECT_TRUE(soundok);
}

TEST_F(SettingsGame, NoSoundKeepsEffectsOffAndNeverLoadsThem) {
    h.writemain(harness::mainmembers());
    tsettings s;
    s.sound = false;
    applysettings(s);
    h.tochoice();
    EXPECT_FALSE(soundok);
    h.click(100, 220);  // a rider: "BigBoom.wav" would play
    h.runframes(2);
    EXPECT_EQ(sounds->count(), 0);
    EXPECT_TRUE(musicplaying());
}

TEST_F(SettingsGame, VsyncAndVolumesReachThePlatformAndHoldForTheTuneThatPlays) {
    h.writemain(harness::mainmembers());
    applysettings(tsettings{});
    EXPECT_TRUE(plat::vsyncwanted());
    tsettings s;
    s.vsync = false;
    s.musicvolume = 40;
    s.soundvolume = 25;
    applysettings(s);
    EXPECT_FALSE(plat::vsyncwanted());
    h.tochoice();
    ASSERT_TRUE(musicplaying());
    EXPECT_EQ(Mix_VolumeMusic(-1), (40 * MIX_MAX_VOLUME + 50) / 100);
    EXPECT_EQ(plat::effectsvolume(), 25);
}

// The scaling mode reaches the presentation as the mode of its own name, and no setting is sharp.
TEST_F(SettingsGame, TheScalingModeReachesThePresentation) {
    struct Case {
        tscale scale;
        plat::ScaleMode mode;
    };
    for (const Case c : {Case{tscale::integer, plat::ScaleMode::integer}, Case{tscale::pixel, plat::ScaleMode::pixel},
                         Case{tscale::sharp, plat::ScaleMode::sharp}}) {
        tsettings s;
        s.scale = c.scale;
        applysettings(s);
        EXPECT_EQ(plat::scalemode(), c.mode) << scalename(c.scale);
        applysettings(tsettings{});
        EXPECT_EQ(plat::scalemode(), plat::ScaleMode::sharp);
    }
}

// Keys from the settings file act through the same event path as the keys they replace: Space
// confirms on the title, Q leaves the rider choice for the quit confirmation, and the keys they
// replaced no longer do. Alt+Enter stays Alt with Return, whatever confirm is bound to.
TEST_F(SettingsGame, BoundKeysReplaceTheirDefaultsOnTheMenus) {
    h.writemain(harness::mainmembers());
    tsettings s;
    s.fullscreen = false;
    s.keys = {{"confirm", "Space"}, {"leave", "Q"}};
    applysettings(s);
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    auto press = [&](SDL_Keycode k, uint16_t mod = 0) {
        h.sdlkey(true, k, SDL_GetScancodeFromKey(k), mod);
        h.runframes(1);
        h.sdlkey(false, k, SDL_GetScancodeFromKey(k), mod);
        h.runframes(1);
    };
    press(SDLK_RETURN);
    EXPECT_EQ(state, title);
    press(SDLK_SPACE);
    ASSERT_TRUE(h.until([] { return state == choice; }, 3));
    press(SDLK_ESCAPE);
    EXPECT_EQ(state, choice);
    press(SDLK_q);
    EXPECT_EQ(state, quitscreen);
    EXPECT_FALSE(windowfullscreen());
    press(SDLK_RETURN, KMOD_LALT);
    EXPECT_TRUE(windowfullscreen());
    EXPECT_EQ(state, quitscreen);
}

} // namespace
