// The player's settings: what the game starts with, read from and saved to
// $XDG_CONFIG_HOME/dorvel/dorvel.ini, and how the command line overrides them.
#pragma once

#include <cstdio>
#include <string>

#include "shell/options.h"

struct tsettings {
    bool fullscreen = true;
    bool vsync = true;
    bool music = true;
    bool sound = true;
    int musicvolume = 100;  // per cent
    int soundvolume = 100;
    std::string data;       // the folder of the archives; empty: the working directory
    friend bool operator==(const tsettings&, const tsettings&) = default;
};

// The settings file's path: $XDG_CONFIG_HOME/dorvel/dorvel.ini, or ~/.config/dorvel/dorvel.ini when
// that variable is unset, empty or not an absolute path. Empty when there is no home either.
std::string settingspath();

enum class tsettingsread { missing, ok, broken };

// Reads the file. A missing file gives the defaults; a file that does not parse, holds a bad value or
// cannot be read gives the defaults as well, with `why` saying where and what went wrong. Keys the
// game does not know are skipped.
tsettingsread readsettings(const std::string& path, tsettings& settings, std::string& why);
// The file's text for these settings.
std::string formatsettings(const tsettings& settings);
// Writes the file through a temporary file in the same folder and a rename, so that a reader never
// sees half a file; the folder is made when it is missing. False with `why` on any failure.
bool writesettings(const std::string& path, const tsettings& settings, std::string& why);

// The command line wins over the file.
tsettings withoptions(tsettings settings, const toptions& options);

// The settings file of one run: loaded once at start, written only when the player changes
// something that lasts (the display mode with Alt+Enter). Options of the command line are not saved.
class tsettingsstore {
public:
    // Loads `path`; a broken file is told in one line on `err` and left alone.
    tsettingsstore(std::string path, std::FILE* err);
    const tsettings& saved() const { return saved_; }
    tsettingsread status() const { return status_; }
    // The player switched the display: remembered in the file. A file that cannot be written is told
    // once on `err`; the game plays on.
    void rememberfullscreen(bool fullscreen);

private:
    void save();
    std::string path_;
    std::FILE* err_;
    tsettings saved_;
    tsettingsread status_ = tsettingsread::missing;
    bool toldwritefailure_ = false;
};
