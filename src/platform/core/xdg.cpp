// The player's XDG folders: read from the environment and from user-dirs.dirs, relative values ignored.
#include "platform/core/xdg.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace plat {
namespace {

constexpr std::streamsize maxuserdirsbytes = 64 * 1024;  // the file is a dozen short lines

std::string absolutevariable(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] == '/' ? std::string(v) : std::string();
}

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The value of a user-dirs.dirs line from just after its opening quote, as the shell reads it: a
// backslash keeps the character after it (\" and \\ among them), and the closing quote must end the
// line. False when it does not.
bool unquoted(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] == '"') {
            return i + 1 == text.size();
        } else {
            out += text[i];
        }
    }
    return false;
}

} // namespace

std::string homefolder() {
    // Only an absolute path names a folder whatever the working directory is: a relative HOME is
    // ignored as the XDG rules ignore relative paths, and the password database asked instead.
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/')
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

std::string configfolder() {
    if (std::string xdg = absolutevariable("XDG_CONFIG_HOME"); !xdg.empty())
        return xdg;
    const std::string home = homefolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string picturesfromuserdirs(const std::string& text, const std::string& home) {
    std::string found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const std::string value = trimmed(line.substr(key.size()));
        if (value.empty() || value.front() != '"')
            continue;
        // "$HOME" only as written, unescaped, and as the whole of the first part of the path.
        const std::string homeword = "\"$HOME";
        const bool fromhome = value.compare(0, homeword.size(), homeword) == 0 && value.size() > homeword.size() &&
                              (value[homeword.size()] == '/' || value[homeword.size()] == '"');
        std::string rest;
        if (!unquoted(value.substr(fromhome ? homeword.size() : 1), rest))
            continue;
        if (fromhome) {
            if (!home.empty())
                found = home + rest;
        } else if (!rest.empty() && rest[0] == '/') {
            found = rest;
        }
    }
    return found;
}

std::string picturesfolder() {
    if (std::string env = absolutevariable("XDG_PICTURES_DIR"); !env.empty())
        return env;
    const std::string home = homefolder();
    if (const std::string config = configfolder(); !config.empty()) {
        const std::string path = config + "/user-dirs.dirs";
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxuserdirsbytes) {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (std::string dir = picturesfromuserdirs(text, home); !dir.empty())
                return dir;
        }
    }
    return home.empty() ? std::string() : home + "/Pictures";
}

} // namespace plat
