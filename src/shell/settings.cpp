// The player's settings file: reading it with inih, writing it atomically, and the command line on top.
#include "shell/settings.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include <pwd.h>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maxfilebytes = 64 * 1024;  // far more than the file ever needs
constexpr std::size_t maxlinebytes = 190;         // inih reads lines of up to 200 bytes

struct tparse {
    tsettings settings;
    std::string why;  // the first thing that was wrong
    int line = 0;
};

bool parseonoff(const char* v, bool& out) {
    for (const char* on : {"on", "yes", "true", "1"})
        if (strcasecmp(v, on) == 0)
            return out = true, true;
    for (const char* off : {"off", "no", "false", "0"})
        if (strcasecmp(v, off) == 0)
            return out = false, true;
    return false;
}

bool parsevolume(const char* v, int& out) {
    const char* end = v + std::strlen(v);
    int n = 0;
    auto [p, ec] = std::from_chars(v, end, n);
    if (ec != std::errc{} || p != end || p == v || n < 0 || n > 100)
        return false;
    out = n;
    return true;
}

// One key = value pair; returns 0 (an error) for a value the key does not take.
int onpair(void* user, const char* /*section*/, const char* name, const char* value) {
    auto& p = *static_cast<tparse*>(user);
    tsettings& s = p.settings;
    bool ok = true;
    if (std::strcmp(name, "display") == 0) {
        if (strcasecmp(value, "fullscreen") == 0)
            s.fullscreen = true;
        else if (strcasecmp(value, "window") == 0)
            s.fullscreen = false;
        else
            ok = false;
    } else if (std::strcmp(name, "vsync") == 0) {
        ok = parseonoff(value, s.vsync);
    } else if (std::strcmp(name, "music") == 0) {
        ok = parseonoff(value, s.music);
    } else if (std::strcmp(name, "sound") == 0) {
        ok = parseonoff(value, s.sound);
    } else if (std::strcmp(name, "music-volume") == 0) {
        ok = parsevolume(value, s.musicvolume);
    } else if (std::strcmp(name, "sound-volume") == 0) {
        ok = parsevolume(value, s.soundvolume);
    } else if (std::strcmp(name, "data") == 0) {
        s.data = value;
    }
    // Any other key belongs to another version of the game and is skipped.
    if (!ok && p.why.empty())
        p.why = std::string("bad value '") + value + "' for " + name;
    return ok ? 1 : 0;
}

// A new file beside `target`, open for writing; closed and removed when it goes unless it was
// renamed over the target.
class tempfile {
public:
    explicit tempfile(const fs::path& target) : path_(target.string() + ".XXXXXX") {
        fd_ = mkstemp(path_.data());
        made_ = fd_ >= 0;
    }
    ~tempfile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (made_ && !renamed_)
            ::unlink(path_.c_str());
    }
    tempfile(const tempfile&) = delete;
    tempfile& operator=(const tempfile&) = delete;

    bool made() const { return made_; }
    bool write(const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // On disk in full, closed, then renamed over the target in one step.
    bool commit(const fs::path& target) {
        bool ok = fchmod(fd_, 0644) == 0 && fsync(fd_) == 0;
        ok = ::close(std::exchange(fd_, -1)) == 0 && ok;
        renamed_ = ok && std::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool made_ = false;
    bool renamed_ = false;
};

std::string homedir() {
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0')
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

} // namespace

std::string settingspath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = homedir();
        if (home.empty())
            return {};
        base = fs::path(home) / ".config";
    }
    return (base / "dorvel" / "dorvel.ini").string();
}

tsettingsread readsettings(const std::string& path, tsettings& settings, std::string& why) {
    settings = tsettings{};
    why.clear();
    std::error_code ec;
    if (!fs::exists(path, ec) && !fs::is_symlink(path, ec))
        return tsettingsread::missing;
    // A folder, a pipe or a device is no settings file (and reading a pipe would wait forever).
    if (!fs::is_regular_file(path, ec)) {
        why = "not a regular file";
        return tsettingsread::broken;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return tsettingsread::broken;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot be read";
        return tsettingsread::broken;
    }
    if (text.size() > maxfilebytes) {
        why = "too large";
        return tsettingsread::broken;
    }
    if (text.find('\0') != std::string::npos) {
        why = "not a text file";
        return tsettingsread::broken;
    }
    int lineno = 1;
    for (std::size_t start = 0; start < text.size(); ++lineno) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end - start > maxlinebytes) {
            why = "line " + std::to_string(lineno) + ": too long";
            return tsettingsread::broken;
        }
        start = end + 1;
    }
    tparse p;
    const int bad = ini_parse_string(text.c_str(), onpair, &p);
    if (bad != 0) {
        why = "line " + std::to_string(bad) + ": " + (p.why.empty() ? "not a setting" : p.why);
        return tsettingsread::broken;
    }
    settings = p.settings;
    return tsettingsread::ok;
}

std::string formatsettings(const tsettings& s) {
    auto onoff = [](bool b) { return b ? "on" : "off"; };
    std::ostringstream out;
    out << "# Dorvel settings. The game rewrites this file when you press Alt+Enter;\n"
           "# options on the command line win over it for one run.\n"
        << "\n# fullscreen or window\n"
        << "display = " << (s.fullscreen ? "fullscreen" : "window") << "\n"
        << "# on or off\n"
        << "vsync = " << onoff(s.vsync) << "\n"
        << "music = " << onoff(s.music) << "\n"
        << "sound = " << onoff(s.sound) << "\n"
        << "# 0 to 100 per cent\n"
        << "music-volume = " << s.musicvolume << "\n"
        << "sound-volume = " << s.soundvolume << "\n"
        << "# the folder that holds Dorvel.stf and Extras.stf; empty: the working directory\n"
        << "data = " << s.data << "\n";
    return out.str();
}

bool writesettings(const std::string& path, const tsettings& settings, std::string& why) {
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
    tempfile temp(target);
    if (!temp.made()) {
        why = target.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    if (!temp.write(formatsettings(settings)) || !temp.commit(target)) {
        why = target.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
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
    return s;
}

tsettingsstore::tsettingsstore(std::string path, std::FILE* err) : path_(std::move(path)), err_(err) {
    if (path_.empty())
        return;
    std::string why;
    status_ = readsettings(path_, saved_, why);
    if (status_ == tsettingsread::broken && err_ != nullptr)
        std::fprintf(err_, "dorvel: %s: %s; using the default settings\n", path_.c_str(), why.c_str());
}

void tsettingsstore::rememberfullscreen(bool fullscreen) {
    if (status_ == tsettingsread::ok && saved_.fullscreen == fullscreen)
        return;
    saved_.fullscreen = fullscreen;
    save();
}

void tsettingsstore::save() {
    std::string why;
    if (writesettings(path_, saved_, why)) {
        status_ = tsettingsread::ok;
        return;
    }
    if (!toldwritefailure_ && err_ != nullptr)
        std::fprintf(err_, "dorvel: cannot save the settings: %s\n", why.c_str());
    toldwritefailure_ = true;
}
