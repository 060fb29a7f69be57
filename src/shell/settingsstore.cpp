// The settings of one run: the file under the command line, loaded once and written only when the
// player switches the display; and where the file lives.
#include "shell/settings.h"

#include <utility>

#include "platform/core/xdg.h"

std::string settingspath() {
    const std::string config = plat::configfolder();
    return config.empty() ? std::string() : config + "/dorvel/dorvel.ini";
}

tsettings withoptions(tsettings s, const toptions& o) {
    if (o.fullscreen)
        s.fullscreen = *o.fullscreen;
    if (o.vsync)
        s.vsync = *o.vsync;
    if (o.music)
        s.music = *o.music;
    if (o.sound)
        s.sound = *o.sound;
    if (o.musicvolume)
        s.musicvolume = *o.musicvolume;
    if (o.soundvolume)
        s.soundvolume = *o.soundvolume;
    if (o.data)
        s.data = *o.data;
    if (o.scale)
        s.scale = *o.scale;
    return s;
}

tsettingsstore::tsettingsstore(std::string path, std::FILE* err) : path_(std::move(path)), err_(err) {
    const tsettingsfile file = readsettingsfile(path_);
    status_ = file.status;
    saved_ = file.settings;
    // Told once, at the start: the file is read again on every save, silently.
    if (err_ != nullptr) {
        for (const std::string& e : file.errors)
            std::fprintf(err_, "dorvel: %s: %s\n", path_.c_str(), e.c_str());
        for (const std::string& n : file.notes)
            std::fprintf(err_, "dorvel: %s: %s\n", path_.c_str(), n.c_str());
    }
}

void tsettingsstore::tellonce(bool& told, const std::string& what) {
    if (!told && err_ != nullptr)
        std::fprintf(err_, "dorvel: %s\n", what.c_str());
    told = true;
}

void tsettingsstore::rememberfullscreen(bool fullscreen) {
    // Twice at most: a file made by another program (an editor) between the reading and the making
    // of a new one is read again and changed in place, never replaced by the defaults.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The file as it is now: the player may have edited it while the game ran.
        const tsettingsfile now = readsettingsfile(path_);
        if (now.status == tsettingsread::broken) {
            tellonce(toldbroken_, "the display mode is not saved: " + path_ +
                                      (now.unreadable ? " cannot be read" : " has lines the game cannot read"));
            return;
        }
        std::string why;
        if (now.status == tsettingsread::missing) {
            tsettings fresh = now.settings;
            fresh.fullscreen = fullscreen;
            bool taken = false;
            if (createsettingsfile(path_, formatsettings(fresh), taken, why)) {
                saved_.fullscreen = fullscreen;
                status_ = tsettingsread::ok;
                return;
            }
            if (taken)
                continue;
        } else if (now.settings.fullscreen == fullscreen) {
            saved_.fullscreen = fullscreen;
            return;  // the file says so already
        } else if (writesettingstext(path_, withdisplay(now.text, fullscreen), why)) {
            saved_.fullscreen = fullscreen;
            status_ = tsettingsread::ok;
            return;
        }
        tellonce(toldwritefailure_, "cannot save the settings: " + why);
        return;
    }
    tellonce(toldwritefailure_, "cannot save the settings: " + path_ + " keeps changing");
}
