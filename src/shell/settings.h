// The player's settings: what the game starts with, read from and saved to
// $XDG_CONFIG_HOME/dorvel/dorvel.ini, and how the command line overrides them.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "shell/options.h"

struct tsettings {
    bool fullscreen = true;
    bool vsync = true;
    bool music = true;
    bool sound = true;
    int musicvolume = 100;  // per cent
    int soundvolume = 100;
    std::string data;       // the folder of the archives; empty: the working directory
    tscale scale = tscale::sharp;
    // The [keys] section as written, line by line: an action's name and the key names it takes.
    std::vector<std::pair<std::string, std::string>> keys;
    friend bool operator==(const tsettings&, const tsettings&) = default;
};

// The settings file's path: $XDG_CONFIG_HOME/dorvel/dorvel.ini, or ~/.config/dorvel/dorvel.ini when
// that variable is unset, empty or not an absolute path. Empty when there is no home either.
std::string settingspath();

enum class tsettingsread { missing, ok, broken };

// What reading the file found.
struct tsettingsfile {
    tsettingsread status = tsettingsread::missing;
    // The defaults with every line that could be read applied on top; a bad line leaves its setting
    // at the default (or at an earlier good line's value).
    tsettings settings;
    // One entry per line that could not be read ("line 4: bad value 'x' for vsync"), or one for the
    // file as a whole when it could not be read at all. Empty unless the status is broken.
    std::vector<std::string> errors;
    // One entry per line that belongs to another version and was skipped: a setting, an action of
    // [keys] or a section this one does not know ("line 7: 'jupm' is no action of [keys]; skipped").
    std::vector<std::string> notes;
    std::string text;  // the file as read, for changing a value in place
    bool unreadable = false;  // the file is there but could not be read at all
};

// Reads the file. A missing file ("no such file") gives the defaults; a file that is there but cannot
// be read (no permission, an I/O error) is broken, and gives the defaults for this run only. Lines are `key = value` (or `key: value`),
// comments start with # or ;, and a `[name]` header starts a section. The game's settings are the
// lines before the first header, its key bindings the lines of `[keys]` (taken as written: the keys
// are checked where they are bound); a key or an action the game does not know, and the sections it
// does not know, are skipped and noted: they belong to another version of the game. A file larger
// than the game ever writes is refused before it is read.
tsettingsfile readsettingsfile(const std::string& path);
// The same, as settings and the errors joined by "; " in `why`.
tsettingsread readsettings(const std::string& path, tsettings& settings, std::string& why);
// The text of a new file for these settings, each with a comment.
std::string formatsettings(const tsettings& settings);
// `text`, a file that reads without errors, with the display setting changed to `fullscreen`: the
// line in force gets the new value and every other byte stays as it was; without such a line one is
// added after the game's last setting.
std::string withdisplay(const std::string& text, bool fullscreen);
// Replaces the file with `text` atomically (plat::AtomicFile), keeping its permissions; the folders
// are made when they are missing, open to the player alone (0700) as the XDG rules ask. No other file in the folder is touched. False with `why` on any failure.
bool writesettingstext(const std::string& path, const std::string& text, std::string& why);
// Makes the file with `text` only while no file has its name: false with `why` when it cannot, and
// `taken` set when a file has appeared there.
bool createsettingsfile(const std::string& path, const std::string& text, bool& taken, std::string& why);
// writesettingstext with formatsettings(settings).
bool writesettings(const std::string& path, const tsettings& settings, std::string& why);

// The command line wins over the file.
tsettings withoptions(tsettings settings, const toptions& options);

// The settings file of one run: loaded once at start, written only when the player changes
// something that lasts (the display mode with Alt+Enter). Options of the command line are not saved.
// A file with a line the game cannot read is never written: what the player wrote stays as written.
class tsettingsstore {
public:
    // Loads `path`; each line that cannot be read, and each line skipped, is told in one line on `err`.
    tsettingsstore(std::string path, std::FILE* err);
    const tsettings& saved() const { return saved_; }
    tsettingsread status() const { return status_; }
    // The player switched the display: remembered in the file, whose other lines stay as they are.
    // A file that has errors by then is left alone, and a file that cannot be written costs only the
    // saving; either is told once on `err`, and the game plays on.
    void rememberfullscreen(bool fullscreen);

private:
    void tellonce(bool& told, const std::string& what);
    std::string path_;
    std::FILE* err_;
    tsettings saved_;
    tsettingsread status_ = tsettingsread::missing;
    bool toldwritefailure_ = false;
    bool toldbroken_ = false;
};
