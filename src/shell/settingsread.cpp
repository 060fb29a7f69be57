// Reading the settings file: measured, split into lines, each setting applied or told as bad, and what
// belongs to another version told as skipped.
#include "shell/settings.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "shell/keybindings.h"
#include "shell/settingslines.h"

namespace {

bool parseonoff(const std::string& v, bool& out) {
    for (const char* on : {"on", "yes", "true", "1"})
        if (strcasecmp(v.c_str(), on) == 0)
            return out = true, true;
    for (const char* off : {"off", "no", "false", "0"})
        if (strcasecmp(v.c_str(), off) == 0)
            return out = false, true;
    return false;
}

bool parsevolume(const std::string& v, int& out) {
    const char* end = v.data() + v.size();
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), end, n);
    if (ec != std::errc{} || p != end || v.empty() || n < 0 || n > 100)
        return false;
    out = n;
    return true;
}

// One setting of the game's own section: applied, or the reason it cannot be. A name the game does
// not know sets `unknown`, and the line is skipped.
std::string apply(tsettings& s, const std::string& name, const std::string& value, bool& unknown) {
    bool ok = true;
    unknown = false;
    if (name == displaykey) {
        if (strcasecmp(value.c_str(), "fullscreen") == 0)
            s.fullscreen = true;
        else if (strcasecmp(value.c_str(), "window") == 0)
            s.fullscreen = false;
        else
            ok = false;
    } else if (name == "vsync") {
        ok = parseonoff(value, s.vsync);
    } else if (name == "music") {
        ok = parseonoff(value, s.music);
    } else if (name == "sound") {
        ok = parseonoff(value, s.sound);
    } else if (name == "music-volume") {
        ok = parsevolume(value, s.musicvolume);
    } else if (name == "sound-volume") {
        ok = parsevolume(value, s.soundvolume);
    } else if (name == "scale") {
        ok = parsescale(value, s.scale);
    } else if (name == "data") {
        // Any folder the system can name; one longer than that could never be opened.
        if (value.size() >= PATH_MAX)
            return "the folder for data is longer than the system allows (" + std::to_string(PATH_MAX - 1) +
                   " bytes)";
        s.data = value;
    } else {
        unknown = true;
    }
    if (ok)
        return {};
    return "bad value '" + value + "' for " + name;
}

bool isaction(const std::string& name) {
    return std::any_of(keyactionlist.begin(), keyactionlist.end(), [&](const tkeyaction& a) { return name == a.name; });
}

} // namespace

tsettingsfile readsettingsfile(const std::string& path) {
    tsettingsfile file;
    auto wholefile = [&](const std::string& why) {
        file.status = tsettingsread::broken;
        file.unreadable = true;
        file.errors = {why + "; using the default settings"};
        file.text.clear();
        return file;
    };
    if (path.empty())
        return file;
    // Only "no such file" is a missing file (a link that leads nowhere, or a path through a plain
    // file, where no file can be, among them). Any other failure
    // (no permission, a stale network file, an I/O error) is a file the game cannot read: its
    // settings are the player's all the same, and it is never written over with the defaults.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return file;
        return wholefile(std::string("cannot be read: ") + std::strerror(errno));
    }
    // A folder, a pipe or a device is no settings file (and reading a pipe would wait forever).
    if (!S_ISREG(st.st_mode))
        return wholefile("not a regular file");
    // Measured before it is read: a huge file is refused without being taken into memory.
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > maxsettingsbytes)
        return wholefile("too large");
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return wholefile(std::string("cannot be read: ") + std::strerror(errno));
    // At most the measured size plus one byte: a file that grew since is caught, not read whole.
    file.text.resize(static_cast<std::size_t>(size) + 1);
    in.read(file.text.data(), static_cast<std::streamsize>(file.text.size()));
    if (in.bad())
        return wholefile("cannot be read");
    file.text.resize(static_cast<std::size_t>(in.gcount()));
    if (file.text.size() > maxsettingsbytes)
        return wholefile("too large");
    for (const tline& l : scanlines(file.text)) {
        std::string why = l.why;
        const std::string at = "line " + std::to_string(l.number) + ": ";
        const std::string value = file.text.substr(l.valuebegin, l.valueend - l.valuebegin);
        if (l.what == tline::kind::pair && l.top) {
            bool unknown = false;
            why = apply(file.settings, l.key, value, unknown);
            if (unknown)
                file.notes.push_back(at + "'" + l.key + "' is no setting of this version; skipped");
        } else if (l.what == tline::kind::pair && !l.top && l.section == keyssection) {
            file.settings.keys.emplace_back(l.key, value);
            if (!isaction(l.key))
                file.notes.push_back(at + "'" + l.key + "' is no action of [keys]; skipped");
        } else if (l.what == tline::kind::section && l.section != keyssection) {
            file.notes.push_back(at + "the section [" + l.section + "] is not one of this version; skipped");
        }
        if (!why.empty())
            file.errors.push_back(at + why);
    }
    file.status = file.errors.empty() ? tsettingsread::ok : tsettingsread::broken;
    return file;
}

tsettingsread readsettings(const std::string& path, tsettings& settings, std::string& why) {
    const tsettingsfile file = readsettingsfile(path);
    settings = file.settings;
    why.clear();
    for (const std::string& e : file.errors)
        why += (why.empty() ? "" : "; ") + e;
    return file.status;
}
