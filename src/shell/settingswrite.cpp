// Writing the settings file: a new file with every setting and its comment, or the file as the player
// wrote it with only the display line changed, replaced atomically.
#include "shell/settings.h"

#include <algorithm>
#include <filesystem>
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
    auto mine = [](const tline& l) { return l.what == tline::kind::pair && l.section.empty(); };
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

bool writesettingstext(const std::string& path, const std::string& text, std::string& why) {
    if (path.empty()) {
        why = "no home folder";
        return false;
    }
    fs::path target(path);
    std::error_code ec;
    // A settings file that links elsewhere (a dotfiles folder) is replaced where it really lives.
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec)
            target = real;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        why = target.parent_path().string() + ": " + ec.message();
        return false;
    }
    return plat::writeatomically(target.string(), text, plat::AtomicFile::Naming::replace, why);
}

bool writesettings(const std::string& path, const tsettings& settings, std::string& why) {
    return writesettingstext(path, formatsettings(settings), why);
}
