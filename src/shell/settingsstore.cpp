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
    // The file as it is now: the player may have edited it while the game ran.
    const tsettingsfile now = readsettingsfile(path_);
    if (now.status == tsettingsread::broken) {
        tellonce(toldbroken_, "the display mode is not saved: " + path_ + " has lines the game cannot read");
        return;
    }
    std::string text;
    if (now.status == tsettingsread::missing) {
        tsettings fresh = now.settings;
        fresh.fullscreen = fullscreen;
        text = formatsettings(fresh);
    } else if (now.settings.fullscreen != fullscreen) {
        text = withdisplay(now.text, fullscreen);
    } else {
        saved_.fullscreen = fullscreen;
        return;  // the file says so already
    }
    std::string why;
    if (!writesettingstext(path_, text, why)) {
        tellonce(toldwritefailure_, "cannot save the settings: " + why);
        return;
    }
    saved_.fullscreen = fullscreen;
    status_ = tsettingsread::ok;
}
