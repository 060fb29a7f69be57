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

} // namespace

std::string homefolder() {
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0')
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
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
        std::string value = trimmed(line.substr(key.size()));
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        const std::string homeword = "$HOME";
        if (value.compare(0, homeword.size(), homeword) == 0 &&
            (value.size() == homeword.size() || value[homeword.size()] == '/')) {
            if (!home.empty())
                found = home + value.substr(homeword.size());
        } else if (!value.empty() && value[0] == '/') {
            found = value;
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
