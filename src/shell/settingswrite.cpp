// Writing the settings file: a new file with every setting and its comment, or the file as the player
// wrote it with only the display line changed, replaced atomically.
#include "shell/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/core/atomicwrite.h"
#include "shell/settingslines.h"

namespace fs = std::filesystem;

std::string formatsettings(const tsettings& s) {
    auto onoff = [](bool b) { return b ? "on" : "off"; };
    std::ostringstream out;
    out << "# Dorvel settings. Alt+Enter changes the display line; options on the command line win\n"
           "# over this file for one run.\n"
        << "\n# fullscreen or window\n"
        << displaykey << " = " << (s.fullscreen ? "fullscreen" : "window") << "\n"
        << "# on or off\n"
        << "vsync = " << onoff(s.vsync) << "\n"
        << "music = " << onoff(s.music) << "\n"
        << "sound = " << onoff(s.sound) << "\n"
        << "# 0 to 100 per cent\n"
        << "music-volume = " << s.musicvolume << "\n"
        << "sound-volume = " << s.soundvolume << "\n"
        << "# sharp (even pixels), pixel (a plain nearest-neighbour stretch) or integer (whole multiples)\n"
        << "scale = " << scalename(s.scale) << "\n"
        << "# the folder that holds Dorvel.stf and Extras.stf; empty: the working directory\n"
        << "data = " << s.data << "\n";
    if (!s.keys.empty()) {
        out << "\n# the keys of the game's actions, by SDL's key names\n[" << keyssection << "]\n";
        for (const auto& [action, names] : s.keys)
            out << action << " = " << names << "\n";
    }
    return out.str();
}

std::string withdisplay(const std::string& text, bool fullscreen) {
    const std::string value = fullscreen ? "fullscreen" : "window";
    const std::vector<tline> lines = scanlines(text);
    auto mine = [](const tline& l) { return l.what == tline::kind::pair && l.top; };
    // The line in force is the last one.
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
        if (mine(*l) && l->key == displaykey)
            return text.substr(0, l->valuebegin) + value + text.substr(l->valueend);
    // A new line, after the game's last setting; else before the first section; else at the end.
    const std::string br = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string added = std::string(displaykey) + " = " + value + br;
    auto last = std::find_if(lines.rbegin(), lines.rend(), mine);
    if (last != lines.rend()) {
        if (!last->lastbreak)
            return text + br + added;
        const std::size_t after = text.find('\n', last->end) + 1;
        return text.substr(0, after) + added + text.substr(after);
    }
    auto header = std::find_if(lines.begin(), lines.end(), [](const tline& l) { return l.what == tline::kind::section; });
    if (header != lines.end())
        return text.substr(0, header->begin) + added + text.substr(header->begin);
    if (!text.empty() && text.back() != '\n')
        return text + br + added;
    return text + added;
}

namespace {

// Makes `folder` and the folders above it that are missing, each open to the player alone: the
// configuration folders hold the player's own settings (the XDG rules ask 0700 of a folder made for
// them). Folders that are there already are left as they are.
bool makefolders(const fs::path& folder, std::string& why) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (part.empty() || part == "/" || ::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        why = made.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        why = folder.string() + ": not a folder";
        return false;
    }
    return true;
}

} // namespace

bool writesettingstext(const std::string& path, const std::string& text, std::string& why) {
    if (path.empty()) {
        why = "no home folder";
        return false;
    }
    // A settings file that links elsewhere (a dotfiles folder) is replaced where it really lives
    // (the atomic write follows the link), and the folder made is that one.
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec)
            target = real;
    }
    return makefolders(target.parent_path(), why) &&
           plat::writeatomically(path, text, plat::AtomicFile::Naming::replace, why);
}

bool createsettingsfile(const std::string& path, const std::string& text, bool& taken, std::string& why) {
    taken = false;
    if (path.empty()) {
        why = "no home folder";
        return false;
    }
    if (!makefolders(fs::path(path).parent_path(), why))
        return false;
    const std::unique_ptr<plat::AtomicFile> file = plat::AtomicFile::create(path, plat::AtomicFile::Naming::fresh, why);
    if (!file || !file->write(text, why))
        return false;
    if (file->commit(why))
        return true;
    taken = file->taken();
    return false;
}

bool writesettings(const std::string& path, const tsettings& settings, std::string& why) {
    return writesettingstext(path, formatsettings(settings), why);
}
