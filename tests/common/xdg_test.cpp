// The player's folders: XDG variables that are absolute, user-dirs.dirs as desktops write it (a German
// desktop's Bilder), relative values ignored, and home as the last word.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/xdg.h"
#include "scopedenv.h"

namespace {

namespace fs = std::filesystem;

TEST(Xdg, UserDirsLinesAsDesktopsWriteThem) {
    struct row {
        const char* text;
        const char* want;
    };
    const row rows[] = {
        {"# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/rider/Bilder"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n  XDG_PICTURES_DIR=\"/srv/photos\"  \n", "/srv/photos"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/rider"},
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/rider/B"},  // the last holds
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},           // relative: ignored
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},        // not $HOME
        {"XDG_PICTURES_DIR=$HOME/Bilder\n", ""},           // unquoted: not the file's form
        {"#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""},
        // The shell's escapes, as xdg-user-dirs writes a name with a quote or a backslash in it.
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Shots\"\n", "/home/rider/My \"Best\" Shots"},
        {"XDG_PICTURES_DIR=\"/srv/a\\\\b\"\n", "/srv/a\\b"},
        {"XDG_PICTURES_DIR=\"$HOME/open\\\"\n", ""},   // the closing quote escaped: no value
        {"XDG_PICTURES_DIR=\"\\$HOME/x\"\n", ""},       // an escaped $HOME is a relative name
        {"", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(plat::picturesfromuserdirs(r.text, "/home/rider"), r.want) << r.text;
}

TEST(Xdg, ThePicturesFolderComesFromTheEnvironmentThenUserDirsThenHome) {
    const fs::path config = fs::temp_directory_path() / ("dorvel-xdg-" + std::to_string(getpid()));
    fs::create_directories(config);
    scopedenv home("HOME", "/home/rider");
    scopedenv xdgconfig("XDG_CONFIG_HOME", config.c_str());
    {
        scopedenv pictures("XDG_PICTURES_DIR", nullptr);
        EXPECT_EQ(plat::picturesfolder(), "/home/rider/Pictures");
        std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        EXPECT_EQ(plat::picturesfolder(), "/home/rider/Bilder");
    }
    {
        scopedenv pictures("XDG_PICTURES_DIR", "/srv/shots");
        EXPECT_EQ(plat::picturesfolder(), "/srv/shots");
    }
    {
        scopedenv pictures("XDG_PICTURES_DIR", "relative/shots");  // ignored, as the rules say
        EXPECT_EQ(plat::picturesfolder(), "/home/rider/Bilder");
    }
    fs::remove_all(config);
}

TEST(Xdg, TheConfigFolderIgnoresRelativeValues) {
    scopedenv home("HOME", "/home/rider");
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        scopedenv xdgconfig("XDG_CONFIG_HOME", value);
        EXPECT_EQ(plat::configfolder(), "/home/rider/.config") << (value ? value : "(unset)");
    }
    scopedenv xdgconfig("XDG_CONFIG_HOME", "/etc/rider");
    EXPECT_EQ(plat::configfolder(), "/etc/rider");
}

TEST(Xdg, ARelativeHomeIsIgnored) {
    // A relative HOME would put the player's files wherever the game was started: the password
    // database's home is taken instead.
    {
        scopedenv home("HOME", "relative/home");
        scopedenv xdgconfig("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(plat::homefolder().rfind('/', 0), 0u) << plat::homefolder();
        EXPECT_NE(plat::configfolder(), "relative/home/.config");
    }
}

} // namespace
